/*
 * Splits a byte source into lines: ReadLine takes bytes from a 4096-byte buffer that Fill refills
 * through ReadBytes, and a Ctrl-Z sets m_bEndMarkSeen, after which nothing more is read.
 */
#include "platform/CLineReader.h"

namespace
{
constexpr std::size_t kBufferSize = 4096;
constexpr char kEndOfFileMark = '\x1A';

ITextFile::ReadResult EndedLine(const std::string& line, std::size_t maxLength)
{
    return line.size() > maxLength ? ITextFile::ReadResult::TooLong : ITextFile::ReadResult::Line;
}
} // namespace

CLineReader::CLineReader() : m_buffer(kBufferSize) {}

bool CLineReader::Fill()
{
    m_nNext = 0;
    // Emptied first, so a failed read leaves the buffer empty and the next call tries again.
    m_nEnd = 0;
    const long got = ReadBytes(m_buffer.data(), m_buffer.size());
    if (got < 0)
        return false;
    m_nEnd = static_cast<std::size_t>(got);
    return true;
}

ITextFile::ReadResult CLineReader::ReadLine(std::string& line, std::size_t maxLength)
{
    line.clear();
    bool anyByte = false;
    for (;;)
    {
        if (m_bEndMarkSeen)
            return anyByte ? EndedLine(line, maxLength) : ReadResult::EndOfFile;
        if (m_nNext == m_nEnd)
        {
            if (!Fill())
                return ReadResult::Error;
            if (m_nEnd == 0)
                return anyByte ? EndedLine(line, maxLength) : ReadResult::EndOfFile;
        }
        const char byte = m_buffer[m_nNext++];
        if (byte == kEndOfFileMark)
        {
            m_bEndMarkSeen = true;
            continue;
        }
        anyByte = true;
        if (byte == '\n')
        {
            // Only a CR right before LF is dropped; any other CR stays in the line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return EndedLine(line, maxLength);
        }
        // One byte more than the bound may be the CR of a CR LF; a second one cannot be.
        if (line.size() > maxLength)
            return ReadResult::TooLong;
        // With maxLength 3, "abc\r\n" is a Line "abc", "abcd\n" is TooLong at the line end, and
        // "abcde" is TooLong on reading "e" before it is stored.
        line.push_back(byte);
    }
}
