// The binding lookups one input poll of a running game makes: sixteen joypad
// keys and sixteen gamepad buttons, with a few bindings stored. The peer is the
// same thirty-two reads made the plain way, one settings object built per read.
// Runs on a throw-away settings folder.

#include "foundation/appidentity.h"
#include "host/bindingstore.h"
#include "host/inputbindings.h"

#include <SDL3/SDL_scancode.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPolls = 2000;
constexpr int kRepeats = 7;
constexpr int kButtons = 16;

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per poll, median over the repeats.
template <typename Poll> double measure(Poll poll)
{
    std::vector<double> runs;
    for (int r = 0; r < kRepeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int p = 0; p < kPolls; ++p)
            poll();
        runs.push_back(timer.nsecsElapsed() / 1000.0 / kPolls);
    }
    return medianOf(runs);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("XDG_CONFIG_HOME", root.path().toUtf8());
    QCoreApplication app(argc, argv);
    {
        QSettings settings(vesmira::appidentity::organization(), vesmira::appidentity::application());
        settings.setValue(QStringLiteral("controls/keyboard/snes/8"), QStringLiteral("key:44"));
        settings.setValue(QStringLiteral("controls/gamepad/snes/0"), QStringLiteral("pad:3"));
        settings.setValue(QStringLiteral("volume"), 80);
    }

    const QString system = QStringLiteral("snes");
    bool keyState[SDL_SCANCODE_COUNT] = {};
    vesmira::InputBindings bindings;
    int sink = 0;
    const double ours = measure([&] {
        for (int id = 0; id < kButtons; ++id)
            sink += bindings.keyboardHeld(system, id, keyState);
        for (int id = 0; id < kButtons; ++id)
            sink += bindings.padButton(system, id);
    });
    const double perRead = measure([&] {
        for (const QString& device : {vesmira::bindings::kKeyboard, vesmira::bindings::kGamepad}) {
            for (int id = 0; id < kButtons; ++id) {
                const QSettings settings(vesmira::appidentity::organization(),
                                         vesmira::appidentity::application());
                sink += settings.value(vesmira::bindings::settingsKey(device, system, id)).toString().size();
            }
        }
    });
    std::printf("binding lookups per input poll: %.2f us (target: < 50 us)\n", ours);
    std::printf("binding lookups per input poll, a settings object per read: %.2f us (ratio %.1fx)\n",
                perRead, perRead / ours);
    return sink == -1;
}
