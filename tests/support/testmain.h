// The one main() of the test programs. Before anything reads the environment, each
// test process gets its private folders (TestFolders: TMPDIR, runtime directory,
// music root), then if asked a working directory among them and Qt's display-free
// platform, and runs its tests inside the application object it names. A program
// describes its process by defining `testProcess`:
//
//     const TestProcess testProcess = {"tovel-window", TestProcess::WorkingDir::Root,
//                                      TestProcess::Offscreen, runInside<QApplication>};
#ifndef TOVEL_TESTS_SUPPORT_TESTMAIN_H
#define TOVEL_TESTS_SUPPORT_TESTMAIN_H

#include "testfolders.h"

struct TestProcess
{
    enum class WorkingDir {
        Unchanged,
        Root, // the scratch folder itself
        Base, // base/ below it, made on the way: a base folder as "./"
    };
    enum Platform : bool { AnyPlatform = false, Offscreen = true };

    const char *name; // starts the scratch folder's name, e.g. "tovel-window"
    WorkingDir workingDir = WorkingDir::Unchanged;
    // Offscreen sets QT_QPA_PLATFORM=offscreen whatever the environment says, so
    // widgets need no display, also when the test list is read at build time.
    Platform platform = AnyPlatform;
    // Runs the tests (`runTests`) inside the program's application object; null for
    // a program without one.
    int (*run)(int &argc, char **argv, int (*runTests)()) = nullptr;
    // Optional: once the folders and the working directory are in place, before the
    // application object; false ends the process with status 1.
    bool (*prepare)(const TestFolders &folders) = nullptr;
    // Optional: a helper mode of the program (a child that a test starts), asked
    // first with the arguments as given. A status of 0 or more ends the process
    // with it at once; -1 goes on to the tests.
    int (*helper)(int argc, char **argv) = nullptr;
};

extern const TestProcess testProcess;

// The folders of this process, valid while the tests run.
const TestFolders &testFolders();

// For TestProcess::run: the tests inside an application object of that class.
template <class Application> int runInside(int &argc, char **argv, int (*runTests)())
{
    Application application(argc, argv);
    return runTests();
}

#endif
