#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vesmira::test {

// Stands in for the desktop: install it with QDesktopServices::setUrlHandler
// for "file" and it keeps the URLs the program asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace vesmira::test
