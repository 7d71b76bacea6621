#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Vesmira");
    QGuiApplication::setOrganizationName("Vesmira");
    QGuiApplication::setApplicationVersion("0.1.2");
    QQuickWindow window;
    window.setTitle("Vesmira");
    window.show();
    return app.exec();
}
