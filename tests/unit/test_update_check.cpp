// The start-up update check: the version request on its worker, and what the
// answer leads to (nothing, the question and the download page, the error).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/HttpTransport.h"
#include "service/MatchClient.h"
#include "service/UpdateCheck.h"

using namespace svc;

namespace {

// The version answer, given once the test lets it go.
class CVersionTransport : public ITransport {
public:
    // Returned unchanged by every Get and Post; each case sets it before Start.
    HttpResult answer;
    // Every requested path in order, so a test can check that the version file is fetched exactly
    // once.
    std::vector<std::string> asked;
    // Post ignores its body and timeout and goes through Get, so it is recorded in asked the same
    // way.
    HttpResult Post(const std::string& path, const std::string&, int) override { return Get(path, 0); }
    HttpResult Get(const std::string& path, int) override {
        asked.push_back(path);
        return answer;
    }
};

// What the prompts received: asked and told hold "caption|text", left holds each URL passed to
// leave, and yes is what ask returns.
struct Shown {
    std::vector<std::string> asked, told, left;
    bool yes = false;
};

// Builds prompts that record into shown instead of showing anything; shown must outlive the check,
// since the lambdas keep only the pointer.
UpdatePrompts Record(Shown* shown) {
    UpdatePrompts p;
    p.ask = [shown](const std::string& caption, const std::string& text) {
        shown->asked.push_back(caption + "|" + text);
        return shown->yes;
    };
    p.tell = [shown](const std::string& caption, const std::string& text) { shown->told.push_back(caption + "|" + text); };
    p.leave = [shown](const std::string& url) { shown->left.push_back(url); };
    return p;
}

// Steps the check the way a frame loop would, sleeping 5 ms between steps; after 400 steps (about
// two seconds of sleeping) it gives up and returns Running, which then fails the case's state
// comparison.
CUpdateCheck::State RunToEnd(CUpdateCheck& check) {
    for (int k = 0; k < 400; ++k) {
        const CUpdateCheck::State s = check.Step();
        if (s != CUpdateCheck::State::Running) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return CUpdateCheck::State::Running;
}

// With the current version 1047, as the page anchor shows, an equal or lower answer (1047 with a
// trailing CRLF, or 900) gives Newest with nothing shown. A higher one asks once and opens the
// page only on yes. A non-200 status, or a body that is not a plain number, shows the error, or
// fails silently when quiet.
TEST(UpdateCheck, TheAnswerLeadsToNothingTheQuestionOrTheError) {
    const std::string question = std::string(kUpdateCaption) + "|" + kMsgUpdateAvailable;
    const std::string error = std::string(kErrorCaption) + "|" + kMsgUpdateFailed;
    const std::string page = "https://maker.example/support.html#p1047";
    using S = CUpdateCheck::State;
    struct Case {
        int status;
        const char* body;
        bool yes, quiet;
        S state;
        std::vector<std::string> asked, told, left;
    } cases[] = {
        {200, "1047\r\n", true, false, S::Newest, {}, {}, {}},
        {200, "900", true, false, S::Newest, {}, {}, {}},
        {200, "1048", true, false, S::Leaving, {question}, {}, {page}},
        {200, "2000", false, false, S::Declined, {question}, {}, {}},
        {500, "", true, false, S::Failed, {}, {error}, {}},
        {503, "1050", true, false, S::Failed, {}, {error}, {}},
        {200, "<html>1048</html>", true, false, S::Failed, {}, {error}, {}},
        {200, "10.48", true, true, S::Failed, {}, {}, {}},
    };
    // Each case gets its own transport, record and check, so no state carries over between cases.
    for (const Case& c : cases) {
        auto transport = std::make_shared<CVersionTransport>();
        transport->answer = HttpResult{c.status, c.body, ""};
        Shown shown;
        shown.yes = c.yes;
        CUpdateCheck check(std::make_shared<CSession>(transport), "https://maker.example/", c.quiet, Record(&shown));
        check.Start();
        EXPECT_EQ(RunToEnd(check), c.state) << c.status << " " << c.body;
        // Whatever the answer, one request for the version file is made.
        EXPECT_EQ(transport->asked, std::vector<std::string>{"/patchversion_webt.txt"});
        EXPECT_EQ(shown.asked, c.asked) << c.body;
        EXPECT_EQ(shown.told, c.told) << c.body;
        EXPECT_EQ(shown.left, c.left) << c.body;
        // Newest() is true only for the Newest outcome, not after Declined, Leaving or Failed.
        EXPECT_EQ(check.Newest(), c.state == S::Newest);
        // Acted on once: later frames show nothing more.
        EXPECT_EQ(check.Step(), c.state);
        EXPECT_EQ(shown.asked.size() + shown.told.size(), c.asked.size() + c.told.size());
    }
}

// ask steps the check from inside itself; those nested steps must already report Declined and must
// not ask again, so asked stays 1.
TEST(UpdateCheck, TheQuestionsFramesDoNotAskAgain) {
    auto transport = std::make_shared<CVersionTransport>();
    transport->answer = HttpResult{200, "1049", ""};
    int asked = 0;
    // check is declared before p so that the ask lambda, which captures by reference, can reach it
    // once it is created below.
    std::unique_ptr<CUpdateCheck> check;
    UpdatePrompts p;
    // The question box runs frames of its own, each of which steps the check.
    p.ask = [&](const std::string&, const std::string&) {
        ++asked;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(check->Step(), CUpdateCheck::State::Declined);
        return false;
    };
    check = std::make_unique<CUpdateCheck>(std::make_shared<CSession>(transport), "https://maker.example", false, p);
    check->Start();
    EXPECT_EQ(RunToEnd(*check), CUpdateCheck::State::Declined);
    EXPECT_EQ(asked, 1);
    // Published() gives the number read from the body, here 1049.
    EXPECT_EQ(check->Published(), 1049);
}

// Any run of trailing slashes on the base collapses to one before support.html.
TEST(UpdateCheck, SupportPageOfThisVersion) {
    EXPECT_EQ(SupportPageUrl("https://www.example.org"), "https://www.example.org/support.html#p1047");
    EXPECT_EQ(SupportPageUrl("https://www.example.org//"), "https://www.example.org/support.html#p1047");
}

}  // namespace
