// No periodic work while the window is hidden or unfocused: then no timer is
// registered for any object of the application, so nothing wakes the process.
#include "windowtest.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

// Each object is asked only for the timers registered to itself, hence the recursion through its
// children. A QTimer is its own receiver, so it turns up as a child with the class name "QTimer",
// not under the name of its owner.
void collectTimers(QObject *object, QStringList &found)
{
    for (const QAbstractEventDispatcher::TimerInfo &timer :
         QAbstractEventDispatcher::instance()->registeredTimers(object))
        found
            << QString("%1 every %2 ms").arg(object->metaObject()->className()).arg(timer.interval);
    for (QObject *child : object->children())
        collectTimers(child, found);
}

// Every timer of the application object, the top-level widgets and their children.
QStringList registeredTimers()
{
    QStringList found;
    collectTimers(QCoreApplication::instance(), found);
    // The widgets need a walk of their own, because top-level widgets are not children of the
    // application object.
    for (QWidget *widget : QApplication::topLevelWidgets())
        collectTimers(widget, found);
    return found;
}

void settle()
{
    // Handling one event may post others, such as focus changes after a show, so a single pass
    // could return with work still queued.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

struct IdleCase
{
    // Becomes the suffix of the test name, so it has to stay unique and free of spaces.
    const char *name;
    std::function<void(TovelPlayer &, QWidget &other)> leave;
};

} // namespace

class WindowIdle : public WindowTest, public ::testing::WithParamInterface<IdleCase>
{
};

TEST_P(WindowIdle, NoTimerRuns)
{
    build();
    QWidget other;
    other.resize(20, 20);
    window->show();
    settle();
    ASSERT_TRUE(window->hasFocus());
    // The exact list is compared, so a second timer fails here as well as a wrong interval. It
    // also proves that the walk finds the refresh timer, without which the empty list below would
    // mean nothing.
    EXPECT_EQ(registeredTimers(), QStringList{"QTimer every 50 ms"});

    GetParam().leave(*window, other);
    settle();
    EXPECT_FALSE(window->hasFocus());
    EXPECT_EQ(registeredTimers(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(, WindowIdle,
                         ::testing::Values(IdleCase{"HiddenByF3",
                                                    [](TovelPlayer &window, QWidget &) {
                                                        QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3,
                                                                     Qt::NoModifier);
                                                        // sendEvent delivers at once, so the event may live
                                                        // on the stack.
                                                        QCoreApplication::sendEvent(&window, &f3);
                                                    }},
                                           IdleCase{"AnotherWindowActive",
                                                    [](TovelPlayer &, QWidget &other) {
                                                        other.show();
                                                        other.activateWindow();
                                                        QApplication::setActiveWindow(&other);
                                                    }}),
                         [](const ::testing::TestParamInfo<IdleCase> &info) {
                             return std::string(info.param.name);
                         });
