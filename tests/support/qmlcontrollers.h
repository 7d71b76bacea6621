#pragma once

#include "app/librarycontroller.h"
#include "host/inputbindings.h"
#include "play/emulationcontroller.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace vesmira::test {

// The application's controllers as the QML screens reach them ("emu",
// "library" and, when made with the binding store, "controls"), made once
// for a Qt Quick test program and published in the engine of each of its
// test files. Header only: the support library itself links none of them.
class QmlControllers
{
public:
    enum class Bindings { Without, With };

    // Makes the emulation controller, the library controller on it and, when
    // asked for, the binding store; a second call does nothing.
    void create(Bindings bindings = Bindings::Without)
    {
        if (m_library)
            return;
        m_emu = std::make_unique<EmulationController>();
        m_library = std::make_unique<LibraryController>(m_emu.get());
        if (bindings == Bindings::With)
            m_controls = std::make_unique<InputBindings>();
    }

    bool created() const { return m_library != nullptr; }
    EmulationController* emu() const { return m_emu.get(); }
    LibraryController* library() const { return m_library.get(); }

    // The module's import path and the controllers made, as context
    // properties of the engine's root context.
    void publish(QQmlEngine* engine) const
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("emu"), m_emu.get());
        context->setContextProperty(QStringLiteral("library"), m_library.get());
        if (m_controls)
            context->setContextProperty(QStringLiteral("controls"), m_controls.get());
    }

    // Ends them in the reverse order of construction, as the program does.
    void reset()
    {
        m_controls.reset();
        m_library.reset();
        m_emu.reset();
    }

private:
    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LibraryController> m_library;
    std::unique_ptr<InputBindings> m_controls;
};

} // namespace vesmira::test
