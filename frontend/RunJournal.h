#pragma once
#include "platform/RunLog.h"

class CPinnedPackage;

#include <string>

// A record of one run as a front end sees it: the worker's traffic and facts (IRunLog) and what
// happened around them: the start, each notification, each box or dialog with its answer, the
// note line, the bars, the end. Called from the UI thread and the worker thread; an
// implementation keeps the calls apart itself. A record never fails the run: what it cannot
// write it leaves out.
class IRunJournal : public IRunLog
{
public:
    // The program has read its package and the run is about to be offered to the operator;
    // address is the Corvane's when known before the run (given on the command line), else empty.
    virtual void Started(const std::string& packageVersion, const std::string& address) = 0;
    // The files of the package as its check read them: each one's name, size and SHA-256.
    virtual void PackageChecked(const CPinnedPackage& package) = 0;
    // A notification of the worker, as posted; text is null or a string constant.
    virtual void Notified(unsigned message, const char* text, long amount) = 0;
    // A box or dialog shown to the operator, its text, and the button chosen (with what was
    // typed where that is no secret).
    virtual void Asked(const std::string& title, const std::string& text,
                       const std::string& answer) = 0;
    // The progress window's note line changed.
    virtual void Noted(const std::string& note) = 0;
    // The bars, in percent of their ranges.
    virtual void Progressed(int overallPercent, int stepPercent) = 0;
    // The program's own word to the operator outside any box: why a run ends before it starts,
    // what a signal does, what is left on the Corvane.
    virtual void Said(const std::string& text) = 0;
    // The program ends with exitStatus.
    virtual void Ended(int exitStatus) = 0;
};
