#pragma once
#include "platform/RunLog.h"

class IClock;
class INotifier;
class IOperator;

// What the command session needs of the platform besides its socket.
struct CLinkPorts
{
    IClock& clock;
    INotifier& notifier;
    IOperator& op;
    IRunLog& runLog = IRunLog::None();
};
