/*
 * A single shared log that drops every fact it is given.
 */
#include "platform/RunLog.h"

namespace
{
class CNoRunLog : public IRunLog
{
public:
    void Record(RunFact, std::string_view) override {}
};
} // namespace

IRunLog& IRunLog::None()
{
    static CNoRunLog none;
    return none;
}
