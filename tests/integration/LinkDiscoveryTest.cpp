// Discovery against one or two simulated appliances over real broadcasts in the test bed: the
// datagrams each appliance received, the prompt for more than one appliance, the replies that
// must be ignored and the route command for an appliance in another subnet.
#include "link/CApplianceFinder.h"
#include "platform/MessageBoxStyle.h"
#include "platform/Socket.h"
#include "platform/posix/CPosixProcessLauncher.h"
#include "tests/integration/LinkTestRig.h"

#include <algorithm>

namespace
{
using namespace link_test;

// The exact body of the too-many-appliances prompt; both prompt tests compare it whole, so any
// change to the wording must be made here as well.
const char kTooManyText[] = "You have more than one Corvane on this network. Power off all except "
                            "the one you want to upgrade and click OK. If you want to stop the "
                            "upgrade utility click cancel.";
// The body of the box shown when the route program cannot be launched; it is used only by the test
// whose PATH holds no route program.
const char kCannotStartText[] = "Cannot create this process. Your computer memory may be low. "
                                "Restart the computer and run the Corvane upgrade utility again.";

// The hex fields that DatagramsReceived reports for the probe and for the address query, in the
// order the simulator received them.
const std::string kProbe = "00";
const std::string kQuery = "02";

class LinkDiscoveryTest : public ::testing::Test
{
protected:
    // Builds a new finder over the fixture's clock, operator and launcher, runs one search into
    // the fixture's address buffer, and records how many clock ticks it took so tests can bound
    // the time against kWindowMs.
    int Find()
    {
        CApplianceFinder finder(clock, op, launcher);
        const std::uint32_t start = clock.TickCount();
        const int result = finder.FindAppliance(address, sizeof address);
        elapsedTicks = clock.TickCount() - start;
        return result;
    }
    // Each call launches a separate simulator for one appliance; it runs until the returned
    // pointer is released, so a loop scope or test scope decides its lifetime.
    std::unique_ptr<CSimulatorProcess> Start(const std::string& scenario,
                                             const std::string& appliance = "app1")
    {
        return std::make_unique<CSimulatorProcess>(scenario, SimulatorOptions(appliance));
    }

    CSteadyClock clock{kTimeScale};
    CScriptedOperator op;
    CPosixProcessLauncher launcher;
    // Puts the recording route program at the front of PATH for every test and restores PATH when
    // the fixture is destroyed, so Calls() only ever shows the route commands of the current test.
    CRoutePath route{true};
    char address[256] = {};
    std::uint32_t elapsedTicks = 0;
};

TEST_F(LinkDiscoveryTest, NoPresenceReplyFindsNothingAfterOneWindowAndSendsNoQuery)
{
    auto sim = Start("presence = none\n");
    EXPECT_EQ(Find(), CApplianceFinder::kNotFound);
    // At least one full window and less than two: with no presence reply the search ends after the
    // probe window and never starts a query window.
    EXPECT_GE(elapsedTicks, CApplianceFinder::kWindowMs);
    EXPECT_LT(elapsedTicks, 2 * CApplianceFinder::kWindowMs);
    // Only the probe arrives, which shows that no query was sent.
    EXPECT_EQ(DatagramsReceived(*sim), std::vector<std::string>{kProbe});
    EXPECT_STREQ(address, "");
    EXPECT_TRUE(op.History().empty());
}

TEST_F(LinkDiscoveryTest, OneApplianceInTheSubnetIsFoundWithoutRoute)
{
    auto sim = Start("");
    EXPECT_EQ(Find(), CApplianceFinder::kFound);
    // The default scenario's reply carries the factory address, which is the one written back.
    EXPECT_STREQ(address, "192.168.42.253");
    // The probe window always runs to its end; the query ends at its reply.
    EXPECT_GE(elapsedTicks, CApplianceFinder::kWindowMs);
    EXPECT_LT(elapsedTicks, 2 * CApplianceFinder::kWindowMs);
    EXPECT_EQ(DatagramsReceived(*sim), (std::vector<std::string>{kProbe, kQuery}));
    // An appliance in the local subnet needs no host route, so the route program is never run.
    EXPECT_TRUE(route.Calls().empty());
    EXPECT_TRUE(op.History().empty());
}

TEST_F(LinkDiscoveryTest, TheAddressInsideTheReplyIsTheOneUsed)
{
    auto sim = Start("reply_address = 192.168.42.77\n");
    EXPECT_EQ(Find(), CApplianceFinder::kFound);
    EXPECT_STREQ(address, "192.168.42.77");
}

TEST_F(LinkDiscoveryTest, RepliesToIgnoreLeaveNothingFound)
{
    struct Case
    {
        const char* scenario;
        std::vector<std::string> datagrams;
    };
    // Faults in the presence reply stop discovery after the probe, so only the probe arrives;
    // faults in the address reply come after the query was sent, so both datagrams arrive.
    const std::vector<Case> cases = {
        {"presence = wrong\n", {kProbe}},
        {"presence = long\n", {kProbe}},
        {"address_reply = other-sender\n", {kProbe, kQuery}},
        {"address_reply = short\n", {kProbe, kQuery}},
        {"address_reply = long\n", {kProbe, kQuery}},
        {"address_reply = none\n", {kProbe, kQuery}},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own simulator, released at the end of the iteration. The operator and
        // the route record are shared across cases, so each emptiness check covers every case run
        // up to that point.
        auto sim = Start(c.scenario);
        EXPECT_EQ(Find(), CApplianceFinder::kNotFound) << c.scenario;
        EXPECT_EQ(DatagramsReceived(*sim), c.datagrams) << c.scenario;
        EXPECT_TRUE(op.History().empty()) << c.scenario;
        EXPECT_TRUE(route.Calls().empty()) << c.scenario;
    }
}

// Two answers to one probe raise the prompt. The scripted answers are used in order: OK makes the
// finder probe again, both appliances answer again, and the second prompt gets Cancel.
TEST_F(LinkDiscoveryTest, TwoAppliancesRaiseThePromptOkStartsOverAndCancelStops)
{
    auto first = Start("");
    auto second = Start("", "app2");
    op.AnswerBox(box::kIdOk);
    op.AnswerBox(box::kIdCancel);
    EXPECT_EQ(Find(), CApplianceFinder::kStop);
    const auto boxes = op.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& shown : boxes)
    {
        EXPECT_EQ(shown.text, kTooManyText);
        EXPECT_EQ(shown.title, "Corvane upgrade utility - Too many Corvanes");
        EXPECT_EQ(shown.style, box::kOkCancel | box::kSetForeground);
    }
    // OK sent a new probe; nobody was asked for an address.
    EXPECT_EQ(DatagramsReceived(*first), (std::vector<std::string>{kProbe, kProbe}));
    EXPECT_EQ(DatagramsReceived(*second), (std::vector<std::string>{kProbe, kProbe}));
    const auto probes = first->Records("udp", "datagram");
    // The second probe is recorded with a different from value than the first.
    EXPECT_NE(probes[0].Get("from"), probes[1].Get("from"));
}

// An operator who powers the second appliance off before clicking OK at the prompt.
class CPowerOffOperator : public CScriptedOperator
{
public:
    // Holds a reference to the simulator, which must outlive this operator.
    explicit CPowerOffOperator(CSimulatorProcess& appliance) : m_appliance(appliance) {}
    // Stops the second appliance before returning the scripted answer. By the time the finder sees
    // OK and probes again, only app1 can reply.
    int ShowMessage(const std::string& text, const std::string& title, unsigned style) override
    {
        m_appliance.Stop();
        return CScriptedOperator::ShowMessage(text, title, style);
    }

private:
    CSimulatorProcess& m_appliance;
};

TEST_F(LinkDiscoveryTest, OkAfterTheSecondApplianceWentAwayFindsTheRemainingOne)
{
    auto first = Start("");
    auto second = Start("", "app2");
    CPowerOffOperator powerOff(*second);
    powerOff.AnswerBox(box::kIdOk);
    // The finder is built with the power-off operator instead of the fixture's op, which is why
    // the Find() helper cannot be used here.
    CApplianceFinder finder(clock, powerOff, launcher);
    EXPECT_EQ(finder.FindAppliance(address, sizeof address), CApplianceFinder::kFound);
    EXPECT_EQ(powerOff.Boxes().size(), 1u);
    EXPECT_STREQ(address, "192.168.42.253");
    // Probe, then the probe after OK, then the query to the one appliance left.
    EXPECT_EQ(DatagramsReceived(*first), (std::vector<std::string>{kProbe, kProbe, kQuery}));
}

TEST_F(LinkDiscoveryTest, TheSameApplianceAnsweringTwiceRaisesThePrompt)
{
    // A single appliance that answers the probe twice is treated like two appliances.
    auto sim = Start("presence = twice\n");
    op.AnswerBox(box::kIdCancel);
    EXPECT_EQ(Find(), CApplianceFinder::kStop);
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].text, kTooManyText);
    // Cancel ends the run before any query is sent.
    EXPECT_EQ(DatagramsReceived(*sim), std::vector<std::string>{kProbe});
}

TEST_F(LinkDiscoveryTest, AnApplianceInAnotherSubnetGetsAHostRouteThroughTheGateway)
{
    // An appliance behind a gateway is found, and a host route to it is added through that
    // gateway.
    auto sim = Start("gateway = 10.20.30.1\n");
    // The route program's error exit code does not matter.
    EXPECT_EQ(Find(), CApplianceFinder::kFound);
    EXPECT_STREQ(address, "192.168.42.253");
    // The route program is called as add, then the appliance address, then the gateway. The
    // recording program exits with 1 every time, and the search is still found.
    EXPECT_EQ(route.Calls(), std::vector<std::string>{"add 192.168.42.253 10.20.30.1"});
    EXPECT_TRUE(op.History().empty());
}

TEST_F(LinkDiscoveryTest, ARouteCommandThatCannotStartShowsTheBoxAndFindsNothing)
{
    auto sim = Start("gateway = 10.20.30.1\n");
    // While this object lives, PATH holds only an empty folder, so no route program can be
    // started. Its destructor runs first and restores the fixture's PATH, and the fixture's
    // destructor then restores the original PATH.
    CRoutePath noRoute(false);
    EXPECT_EQ(Find(), CApplianceFinder::kNotFound);
    // The address was written before the route was tried.
    EXPECT_STREQ(address, "192.168.42.253");
    const auto boxes = op.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kCannotStartText);
    EXPECT_EQ(boxes[0].title, "Corvane upgrade utility - Internal error");
    // The internal-error box offers no OK/Cancel choice and is only brought to the foreground.
    EXPECT_EQ(boxes[0].style, box::kSetForeground);
}
// A survey lists rather than chooses: more than one answer is no fault, the same appliance is
// listed once, nothing is routed, and only a whole address reply from a sender that answered the
// probe counts.
TEST_F(LinkDiscoveryTest, ASurveyListsEachApplianceOnceAndAsksNothing)
{
    struct Case
    {
        const char* first;  // app1's scenario
        const char* second; // app2's, or null: app2 is silent
        std::vector<std::string> listed;
        // Senders that answered the probe but gave no whole address reply from themselves.
        std::vector<std::string> unanswered;
        std::vector<std::string> datagrams; // what app1 received
    };
    // A case with no appliance at all still returns true. A survey treats an empty result as a
    // list with nothing in it, not as a failure.
    const std::vector<Case> cases = {
        {"", "", {"192.168.42.253", "192.168.42.252"}, {}, {kProbe, kQuery}},
        {"presence = twice\n", nullptr, {"192.168.42.253"}, {}, {kProbe, kQuery}},
        {"gateway = 10.20.30.1\n", nullptr, {"192.168.42.253"}, {}, {kProbe, kQuery}},
        {"reply_address = 192.168.42.77\n", nullptr, {"192.168.42.77"}, {}, {kProbe, kQuery}},
        {"address_reply = other-sender\n", nullptr, {}, {"192.168.42.253"}, {kProbe, kQuery}},
        {"address_reply = short\n", nullptr, {}, {"192.168.42.253"}, {kProbe, kQuery}},
        {"presence = wrong\n", nullptr, {}, {}, {kProbe}},
        {"presence = none\n", nullptr, {}, {}, {kProbe}},
    };
    for (const Case& c : cases)
    {
        auto first = Start(c.first);
        // With no second scenario, app2 is not started at all.
        auto second = c.second ? Start(c.second, "app2") : nullptr;
        CApplianceFinder finder(clock, op, launcher);
        CApplianceFinder::CSurvey survey;
        const std::uint32_t start = clock.TickCount();
        // Each case uses a fresh finder and survey, but the clock and operator are shared across
        // cases.
        ASSERT_TRUE(finder.SurveyAppliances(survey)) << c.first;
        // The probe's window runs to its end; the query's ends once everybody has answered.
        EXPECT_LT(clock.TickCount() - start,
                  (c.unanswered.empty() ? 2 : 3) * CApplianceFinder::kWindowMs)
            << c.first;
        // The order in which two appliances reply is not fixed, so both lists are sorted before
        // they are compared.
        std::vector<std::string> listed;
        for (const CAddressReply& reply : survey.appliances)
            listed.push_back(FormatIpv4Address(reply.m_nAddress));
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = c.listed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << c.first;
        std::vector<std::string> unanswered;
        // This list is compared unsorted because no case expects more than one unanswered sender.
        for (const std::uint32_t sender : survey.unanswered)
            unanswered.push_back(FormatIpv4Address(sender));
        EXPECT_EQ(unanswered, c.unanswered) << c.first;
        EXPECT_EQ(DatagramsReceived(*first), c.datagrams) << c.first;
        EXPECT_TRUE(op.History().empty()) << c.first;
        EXPECT_TRUE(route.Calls().empty()) << c.first;
    }
}
} // namespace
