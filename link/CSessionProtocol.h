#pragma once
#include "link/CProgressPause.h"
#include "link/CSecretMask.h"
#include "link/LinkPorts.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IByteStream;
class ICredentialStore;

// The command session's exchange over a connected byte stream: the opening byte, the greeting,
// the login with its refused-login loop, and replies read in paced chunks until a terminator
// text shows up. Knows nothing of how the stream was opened, so it runs over any stream.
class CSessionProtocol
{
public:
    // Every read takes at most this many bytes.
    static constexpr int kChunkSize = 200;
    // Every read is preceded by a pause of this length, drawn as progress.
    static constexpr int kReplyPauseMs = 3000;
    // The bound of every reply wait. Each of the appliance's replies fits in one read: the
    // longest, a version or an error line framed by line ends and the prompt, is well under
    // 100 bytes, and a reply split by the network or hidden behind a zero byte takes two or
    // three reads. So a wait that has made kMaxReplyReads reads (zero-byte and one-byte chunks
    // count like any other) without its terminator is given up: a peer that trickles, sends
    // zero bytes or floods without a prompt is stopped after about a minute of paced reads.
    // A peer that keeps each read waiting (a slow trickle) is stopped by time instead: no new
    // read starts once kMaxReplyWaitMs have passed on the run's clock since the wait began,
    // which leaves a slow appliance 40 paces for an answer. The greeting and the credential
    // replies are one read each (two when the first brings a lone byte), so they keep inside
    // the same bound; every single read is limited by the stream's own read time-out.
    static constexpr int kMaxReplyReads = 20;
    static constexpr std::uint32_t kMaxReplyWaitMs = 120000;
    // The most text a reply wait can gather.
    static constexpr std::size_t kMaxReplyLength = kMaxReplyReads * kChunkSize;

    CSessionProtocol(IByteStream& stream, const CLinkPorts& ports);

    // From the opening byte to a logged-in session. userName and password are the store's
    // copies (empty when the operator has not typed them yet); the login dialog fills the store.
    bool LogIn(ICredentialStore& store, std::string userName, std::string password);

    // Sends text whole in one transmission.
    bool SendText(const std::string& text);
    // The same for a password, which the run's record learns nothing of.
    bool SendPassword(const std::string& password);

    // Reads until reply contains terminator. A read error or time-out, the peer closing the
    // connection before the terminator came, and the reply bound running out give false; reply
    // keeps what was read.
    bool ReceiveUntil(std::string& reply, const std::string& terminator);

    void WaitWithProgress(int ms);

private:
    // One read into text (up to its first zero byte): the bytes read, or kSocketError.
    int ReadChunk(std::string& text);
    // Each read goes to the run's record whole (a chunk is never longer than kChunkSize), but
    // for the password sent, should the appliance repeat it.
    void RecordRead(const char* buffer, int length);
    bool SendWhole(const std::string& text);
    // A reply to a credential; a lone first byte is dropped and the next read taken instead.
    bool ReadCredentialReply(std::string& reply);
    bool AskForCredentials(ICredentialStore& store, std::string& userName, std::string& password);
    bool SendCredentials(const std::string& userName, const std::string& password,
                         std::string& verdict);

    IByteStream& m_stream;
    CLinkPorts m_ports;
    CProgressPause m_pause;
    CSecretMask m_passwordMask;
};
