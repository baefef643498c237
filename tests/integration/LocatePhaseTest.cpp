// Locating the appliance and logging in, through the real worker, against simulated appliances
// in the test bed: discovery, the factory address, the address the operator types, and how
// each way ends.
#include "engine/CLocatePhase.h"
#include "engine/CUpgrader.h"
#include "platform/MessageBoxStyle.h"
#include "platform/posix/CCurlInternet.h"
#include "platform/posix/CMemoryRegistry.h"
#include "platform/posix/CPosixFileSystem.h"
#include "platform/posix/CPosixProcessLauncher.h"
#include "tests/integration/LinkTestRig.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace
{
using namespace link_test;

// The body of the box shown when the address that is finally tried does not accept a connection.
const char kCannotConnect[] = "Cannot establish a connection to the Corvane. Check the cables and "
                              "try running the Corvane upgrade utility again.";
// The title shared by every refusal of a typed text that is no IPv4 address.
const char kNotIpv4Title[] = "Corvane upgrade utility - Not an IPv4 address";

class LocatePhaseTest : public ::testing::Test
{
protected:
    // Runs the locate phase over the fixture's upgrader. A non-null result is the logged-in
    // command session, and null means the run ended.
    std::unique_ptr<CCommandSocket> Locate() { return CLocatePhase(upgrader).Run(); }
    std::unique_ptr<CSimulatorProcess> Start(const std::string& scenario,
                                             const std::string& appliance = "app1")
    {
        return std::make_unique<CSimulatorProcess>(scenario, SimulatorOptions(appliance));
    }
    // Queues one login answer. Every test that calls this expects only one login dialog, even
    // where two logins happen.
    void AnswerLogin()
    {
        op.AnswerLogin(std::make_pair(std::string("admin"), std::string("corvane")));
    }
    // Tests show that this buffer starts out holding the factory address and keeps it whenever a
    // typed or given address is refused.
    std::string Address() const { return upgrader.m_szAddress; }

    CSteadyClock clock{kTimeScale};
    CRecordingNotifier notifier;
    CScriptedOperator op;
    CPosixFileSystem files;
    CCurlInternet internet;
    CPosixProcessLauncher processes;
    CMemoryRegistry registry;
    std::atomic<int> cancel{0};
    // Declared after all the ports because members are built in declaration order. Moving it above
    // them would hand it references to objects not yet constructed.
    CUpgrader upgrader{
        CUpgraderPorts{clock, notifier, op, files, internet, processes, registry, cancel}};
};

TEST_F(LocatePhaseTest, AnApplianceFoundByDiscoveryIsNeverProbedAtTheFactoryAddress)
{
    // Discovery reports .243, so the appliance is reached at .243 and the factory address is never
    // tried.
    auto sim = Start("reply_address = 192.168.42.243\n");
    AnswerLogin();
    auto session = Locate();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Address(), "192.168.42.243");
    EXPECT_EQ(sim->Records("cmd", "connect").size(), 1u);
    EXPECT_EQ(ShownKinds(op), std::vector<std::string>{"login"});
    const auto texts = notifier.StatusTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Finding Corvane");
}

TEST_F(LocatePhaseTest, WithoutDiscoveryTheFactoryAddressIsLoggedInTwiceAndAsksOnce)
{
    // Discovery finds nothing, so the phase falls back to the factory address, which app1 answers.
    // The probe login and the run's login each reach the appliance, but the single dialog's
    // credentials serve both.
    auto sim = Start("presence = none\n");
    AnswerLogin();
    auto session = Locate();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Address(), "192.168.42.253");
    EXPECT_EQ(ShownKinds(op), std::vector<std::string>{"login"});
    EXPECT_EQ(CommandTexts(*sim, "login"), (std::vector<std::string>{"accepted", "accepted"}));
    // The probe session was closed without the close message; the run's session sends it when
    // it is released.
    ASSERT_TRUE(sim->WaitForRecords("cmd", "disconnect", 1, 5000));
    EXPECT_TRUE(sim->Records("cmd", "close-message").empty());
    session.reset();
    ASSERT_TRUE(sim->WaitForRecords("cmd", "close-message", 1, 5000));
    // The close message belongs to the second connection, which is the session the phase returned.
    EXPECT_EQ(sim->Records("cmd", "close-message")[0].Connection(),
              sim->Records("cmd", "connect")[1].Connection());
}

TEST_F(LocatePhaseTest, NothingAtTheFactoryAddressAsksForTheAddressAndUsesIt)
{
    // app2 is not at the factory address, so the factory attempt finds nobody and the phase asks
    // for an address before the login.
    auto sim = Start("presence = none\n", "app2");
    AnswerLogin();
    op.AnswerAddress(std::string("192.168.42.252"));
    auto session = Locate();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Address(), "192.168.42.252");
    EXPECT_EQ(ShownKinds(op), (std::vector<std::string>{"address", "login"}));
}

TEST_F(LocatePhaseTest, AnAddressThatDoesNotAnswerEndsWithTheConnectionBox)
{
    // No simulator is running, so nothing answers at .99. The time bound allows the connect
    // timeout plus some slack.
    op.AnswerAddress(std::string("192.168.42.99"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Locate(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(CStreamSocket::kConnectTimeoutMs + 10000));
    EXPECT_EQ(ShownKinds(op), (std::vector<std::string>{"address", "box"}));
    const auto boxes = op.Boxes();
    EXPECT_EQ(boxes[0].text, kCannotConnect);
    EXPECT_EQ(boxes[0].title, "Corvane upgrade utility - Internal error");
    EXPECT_EQ(boxes[0].style, box::kSetForeground);
    // The typed address is kept in the buffer even though the connection failed.
    EXPECT_EQ(Address(), "192.168.42.99");
}

TEST_F(LocatePhaseTest, CancelInTheLoginDialogOfTheProbeLeadsToTheAddressDialog)
{
    auto sim = Start("presence = none\n");
    // The login at the factory probe is cancelled, and so is the address dialog that follows it.
    op.AnswerLogin(std::nullopt);
    op.AnswerAddress(std::nullopt);
    EXPECT_EQ(Locate(), nullptr);
    // Cancelling the address dialog ends the run without a box.
    EXPECT_EQ(ShownKinds(op), (std::vector<std::string>{"login", "address"}));
}

TEST_F(LocatePhaseTest, StopAtTheTooManyPromptEndsWithoutConnecting)
{
    auto first = Start("");
    auto second = Start("", "app2");
    // Cancel at the too-many prompt stops the phase before any connection to either appliance.
    op.AnswerBox(box::kIdCancel);
    EXPECT_EQ(Locate(), nullptr);
    EXPECT_EQ(ShownKinds(op), std::vector<std::string>{"box"});
    EXPECT_TRUE(first->Records("cmd", "connect").empty());
    EXPECT_TRUE(second->Records("cmd", "connect").empty());
}

TEST_F(LocatePhaseTest, ATypedAddressTooLongForTheBufferIsRefusedNotCut)
{
    // A text of exactly the capacity leaves no room for the terminator, so it is refused with a
    // box rather than cut short.
    op.AnswerAddress(std::string(CUpgrader::kAddressCapacity, '1'));
    EXPECT_EQ(Locate(), nullptr);
    const auto boxes = op.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Corvane upgrade utility - Address too long");
    EXPECT_NE(boxes[0].text.find("255 characters"), std::string::npos);
    EXPECT_EQ(boxes[0].style, box::kSetForeground);
    // The factory address stays; nothing of the typed text went in.
    EXPECT_EQ(Address(), "192.168.42.253");
}

// A text that fits the buffer but is no IPv4 address is refused before anything is sent; it
// used to be tried whole and end with the connection box.
TEST_F(LocatePhaseTest, ATypedAddressThatFitsButIsNoIpv4AddressIsRefused)
{
    // The longest text that fits with its terminator, and it still gets the non-IPv4 refusal.
    const std::string longest(CUpgrader::kAddressCapacity - 1, '1');
    op.AnswerAddress(longest);
    EXPECT_EQ(Locate(), nullptr);
    EXPECT_EQ(Address(), "192.168.42.253");
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].title, kNotIpv4Title);
}

TEST_F(LocatePhaseTest, TypedNumbersWithLeadingZerosAreDecimal)
{
    // As octal, 042 would be 34: another host, which would get the name and the password.
    auto sim = Start("presence = none\n", "app2");
    AnswerLogin();
    op.AnswerAddress(std::string("192.168.042.252"));
    auto session = Locate();
    ASSERT_NE(session, nullptr);
    // The stored address is the decimal form, without the leading zero.
    EXPECT_EQ(Address(), "192.168.42.252");
    EXPECT_EQ(ShownKinds(op), (std::vector<std::string>{"address", "login"}));
    EXPECT_EQ(CommandTexts(*sim, "login"), std::vector<std::string>{"accepted"});
}

TEST_F(LocatePhaseTest, ATypedTextThatIsNoIpv4AddressIsRefusedBeforeAnythingIsSent)
{
    auto sim = Start("presence = none\n", "app2");
    // The four texts are an IPv6 address, a host name, an address with five parts, and an octet
    // above 255. Each gets its own operator and upgrader, so the boxes and the address are checked
    // for that text alone.
    for (const char* typed : {"::1", "corvane.local", "192.168.42.252.1", "192.168.42.256"})
    {
        SCOPED_TRACE(typed);
        CScriptedOperator asked;
        asked.AnswerAddress(std::string(typed));
        CUpgrader run{
            CUpgraderPorts{clock, notifier, asked, files, internet, processes, registry, cancel}};
        EXPECT_EQ(CLocatePhase(run).Run(), nullptr);
        EXPECT_EQ(ShownKinds(asked), (std::vector<std::string>{"address", "box"}));
        ASSERT_EQ(asked.Boxes().size(), 1u);
        EXPECT_EQ(asked.Boxes()[0].title, kNotIpv4Title);
        EXPECT_EQ(asked.Boxes()[0].text, "The address entered is not an IPv4 address. Check the "
                                         "address and try running the Corvane upgrade utility "
                                         "again.");
        EXPECT_EQ(std::string(run.m_szAddress), "192.168.42.253");
    }
    // No refused text ever reached app2's command service.
    EXPECT_TRUE(sim->Records("cmd", "connect").empty());
}
TEST_F(LocatePhaseTest, AGivenAddressIsTakenAsTypedWithoutAnySearch)
{
    // The factory appliance is running too, which proves that a given address is used instead of
    // any search or factory fallback.
    auto factory = Start("");
    auto given = Start("", "app2");
    upgrader.GiveAddress("192.168.42.252");
    AnswerLogin();
    auto session = Locate();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Address(), "192.168.42.252");
    EXPECT_EQ(ShownKinds(op), std::vector<std::string>{"login"});
    // Neither simulator received any datagram: with a given address, discovery is skipped
    // entirely.
    EXPECT_TRUE(given->Records("udp").empty());
    EXPECT_TRUE(factory->Records("udp").empty());
    EXPECT_TRUE(factory->Records("cmd", "connect").empty());
    EXPECT_EQ(given->Records("cmd", "connect").size(), 1u);
}

TEST_F(LocatePhaseTest, AGivenAddressTooLongForTheBufferIsRefusedAsATypedOne)
{
    // A given address of full capacity is refused with the same box as a typed one, and no address
    // dialog is shown first.
    upgrader.GiveAddress(std::string(CUpgrader::kAddressCapacity, '1'));
    EXPECT_EQ(Locate(), nullptr);
    EXPECT_EQ(ShownKinds(op), std::vector<std::string>{"box"});
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].title, "Corvane upgrade utility - Address too long");
}
} // namespace
