// The nvk-practice-site program as the launcher uses it: started on port 0
// with a records file, it prints its port, serves, and ends cleanly on
// SIGTERM.

#include "tests/support/sitefixture.h"

#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment as an argument; passing environ lets the site program inherit
// the test's variables.
extern char **environ;

namespace practice::test {
namespace {

// A spawned site program and a stream on the pipe that carries its stdout. When launch fails, pid
// stays -1 and out stays null.
struct Program {
    pid_t pid = -1;
    FILE *out = nullptr;
};

// args is taken by value because argv points into these strings' buffers, which must stay alive
// until posix_spawn returns. The program's path is put in front so that it becomes argv[0].
Program launch(std::vector<std::string> args)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char *> argv;
    args.insert(args.begin(), NVK_PRACTICE_SITE_PROGRAM);
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    Program program;
    // The parent then closes its write end, so reads on out reach end of file once the child
    // exits.
    const int rc = posix_spawn(&program.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    program.out = ::fdopen(pipeFds[0], "r");
    return program;
}

// Returns the exit code, or 128 plus the signal number when a signal ended the child, so a death
// by SIGTERM gives 143, never a clean 0.
int waitForExit(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SiteProgram, PrintsItsPortServesAndStopsOnSigterm)
{
    QTemporaryDir dir;
    const std::string records = (dir.path() + "/records.jsonl").toStdString();
    Program program = launch({"--port", "0", "--records", records, "--photo-upload", "change",
                              "--answer-delay-ms", "400"});
    ASSERT_GT(program.pid, 0);
    char line[64] = {};
    // The first line, "port N", gives the port the program bound when asked for port 0.
    ASSERT_NE(std::fgets(line, sizeof line, program.out), nullptr);
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "port %d", &port), 1) << line;
    ASSERT_GT(port, 0);

    // Requests name the site's host on port 80 but travel through the child's port, used as a
    // proxy.
    httplib::Client client(std::string(PracticeSite::host), 80);
    client.set_proxy("127.0.0.1", port);
    // Every HTML answer comes late; the site's other files do not.
    const auto start = std::chrono::steady_clock::now();
    const auto page = client.Get("/ai?ca=17_s&id=153290785&cmd=delete");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    const auto assetStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Get("/static/form.js"));
    EXPECT_LT(std::chrono::steady_clock::now() - assetStart, std::chrono::milliseconds(400));
    const auto form = client.Get("/ai/form/0?ca=17_s");
    ASSERT_TRUE(form);
    EXPECT_NE(form->body.find("data-upload-mode=\"change\""), std::string::npos);
    EXPECT_NE(form->body.find("value=\"Terminer\""), std::string::npos);

    ::kill(program.pid, SIGTERM);
    // SIGTERM must lead to a normal exit with status 0.
    EXPECT_EQ(waitForExit(program.pid), 0);
    std::fclose(program.out);

    QFile file(QString::fromStdString(records));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The records file holds one JSON line per request, in request order: page, asset, form.
    const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
    EXPECT_EQ(record.value("ad").toString(), "153290785");
    EXPECT_EQ(QJsonDocument::fromJson(file.readLine()).object().value("event").toString(), "asset");
    EXPECT_EQ(QJsonDocument::fromJson(file.readLine()).object().value("page").toString(), "form");
    EXPECT_TRUE(file.atEnd());
}

// Bad options must end the program with status 2, and a port already in use must end it with
// status 1.
TEST(SiteProgram, RefusesBadOptionsAndATakenPort)
{
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"--port", "http"},
                                                      {"--photo-upload", "fetch"},
                                                      {"--photo-upload"},
                                                      {"--answer-delay-ms", "-1"},
                                                      {"--answer-delay-ms", "60001"},
                                                      {"--password"},
                                                      {"--password", ""}}) {
        Program bad = launch(arguments);
        ASSERT_GT(bad.pid, 0);
        EXPECT_EQ(waitForExit(bad.pid), 2) << arguments[0];
        // Each refused run's stream is closed so that descriptors do not pile up across the loop.
        std::fclose(bad.out);
    }

    SiteFixture fixture;
    Program taken = launch({"--port", std::to_string(fixture.site().port())});
    ASSERT_GT(taken.pid, 0);
    EXPECT_EQ(waitForExit(taken.pid), 1);
    std::fclose(taken.out);
}

} // namespace
} // namespace practice::test
