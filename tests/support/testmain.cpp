#include "testmain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {
const TestFolders *folders = nullptr;

int runAllTests()
{
    return RUN_ALL_TESTS();
}

bool enterWorkingDir(const TestFolders &own)
{
    std::string dir;
    switch (testProcess.workingDir) {
    case TestProcess::WorkingDir::Unchanged:
        return true;
    case TestProcess::WorkingDir::Root:
        dir = own.root();
        break;
    case TestProcess::WorkingDir::Base:
        dir = own.root() + "/base";
        std::error_code failed;
        std::filesystem::create_directories(dir, failed);
        break;
    }
    if (chdir(dir.c_str()) != 0) {
        std::perror(dir.c_str());
        return false;
    }
    return true;
}
} // namespace

const TestFolders &testFolders()
{
    return *folders;
}

int main(int argc, char **argv)
{
    if (testProcess.helper) {
        const int status = testProcess.helper(argc, argv);
        if (status >= 0)
            return status;
    }

    // The screens in the language they are written in, whatever the machine's locale,
    // also in the programs a test starts; a test of another language sets its own.
    unsetenv("LANGUAGE");
    unsetenv("LC_MESSAGES");
    setenv("LC_ALL", "C.UTF-8", 1);

    TestFolders own(testProcess.name);
    if (!own.ok() || !enterWorkingDir(own))
        return 1;
    folders = &own;
    if (testProcess.platform == TestProcess::Offscreen)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (testProcess.prepare && !testProcess.prepare(own))
        return 1;

    testing::InitGoogleTest(&argc, argv);
    const int result = testProcess.run ? testProcess.run(argc, argv, runAllTests) : RUN_ALL_TESTS();
    // Out of the folders before they are removed.
    if (testProcess.workingDir != TestProcess::WorkingDir::Unchanged && chdir("/") != 0)
        return 1;
    return result;
}
