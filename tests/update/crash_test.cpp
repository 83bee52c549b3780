// The apply run killed with SIGKILL at random moments: whatever moment it was, the next start
// finds the old release or the new one, each file as its manifest says, and a later apply
// completes with what the cut runs left.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "tests/update/update_fixture.h"

extern char** environ;

using namespace update_test;

namespace {

// The update program, through the emulator that runs the tree's programs on a cross-build.
pid_t spawn(const std::vector<std::string>& programArgs) {
    std::vector<std::string> args;
    std::istringstream runner(AMBREL_UPDATE_APPLY_RUN);
    for (std::string word; runner >> word;) args.push_back(word);
    args.insert(args.end(), programArgs.begin(), programArgs.end());
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

Files release(const std::string& tag, int count) {
    Files f;
    for (int i = 0; i < count; ++i)
        f["art/" + tag + "/" + std::to_string(i) + ".bin"] =
            noise(40000 + i * 97, unsigned(i) * 7 + tag.size());
    f["lua/version.lua"] = "return '" + tag + "'";
    return f;
}

}  // namespace

class UpdateCrash : public UpdateTest {
  protected:
    // The files of the release a start would find, or nullopt when a file is missing, extra or
    // other than its manifest says.
    std::pair<std::string, Files> whatAStartFinds() {
        Ambrel::update::InstallStore store(root, "1.0.0");
        return {store.installedVersion(), readFiles(store.currentFilesDir())};
    }
    int runApply(const std::string& url) {
        return waitFor(
            spawn({AMBREL_UPDATE_APPLY, root.string(), "1.0.0", url, signer.publicKey()}));
    }
};

TEST_F(UpdateCrash, AKillAtAnyMomentLeavesTheOldReleaseOrTheNewOneWhole) {
    server.reset();
    server = std::make_unique<FaultServer>(served, 2.0e6);  // slow enough to be cut midway
    const Files v1 = release("one", 10), v2 = release("two", 30);
    const std::string first = publish("1.0.1", v1);
    ASSERT_EQ(runApply(first), 0);
    // Started once and confirmed: a kill between a later run's boot and its confirm is then no
    // failed first start (which would rightly go back to the package's own version).
    ASSERT_EQ(runApply(first), 0);
    ASSERT_EQ(whatAStartFinds(), (std::pair<std::string, Files>{"1.0.1", v1}));
    // The state to go back to whenever a run got through.
    const fs::path pristine = dir.path() / "pristine";
    fs::copy(root, pristine, fs::copy_options::recursive);
    const std::string url = publish("1.0.2", v2);

    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runApply(url), 0);
    const double full =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(whatAStartFinds(), (std::pair<std::string, Files>{"1.0.2", v2}));

    std::mt19937 pick(::testing::UnitTest::GetInstance()->random_seed());
    std::uniform_real_distribution<double> moment(0, full * 1.1);
    int cutOld = 0, cutNew = 0;
    for (int i = 0; i < 50; ++i) {
        if (whatAStartFinds().first == "1.0.2") {
            fs::remove_all(root);
            fs::copy(pristine, root, fs::copy_options::recursive);
        }
        const pid_t pid =
            spawn({AMBREL_UPDATE_APPLY, root.string(), "1.0.0", url, signer.publicKey()});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(pick)));
        ::kill(pid, SIGKILL);
        waitFor(pid);
        auto [version, files] = whatAStartFinds();
        if (version == "1.0.1") {
            ++cutOld;
            EXPECT_EQ(files, v1) << "kill " << i << ": 1.0.1 is not whole";
        } else {
            ++cutNew;
            EXPECT_EQ(version, "1.0.2") << "kill " << i;
            EXPECT_EQ(files, v2) << "kill " << i << ": 1.0.2 is not whole";
        }
    }
    EXPECT_GT(cutOld, 0) << "no kill came before the switch";
    // What the cut runs left is taken up: the next run completes.
    ASSERT_EQ(runApply(url), 0);
    EXPECT_EQ(whatAStartFinds(), (std::pair<std::string, Files>{"1.0.2", v2}));
    std::cout << cutOld << " kills found 1.0.1 whole, " << cutNew << " found 1.0.2 whole\n";
}
#endif
