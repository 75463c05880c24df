#pragma once

// The desktop session's log-out as the program answers it: QSessionManager's calls,
// which a test stands in for (QSessionManager is made by Qt alone).
class LogOutRequest {
public:
    virtual ~LogOutRequest() = default;

    // Whether the user may be asked; the session may keep the program waiting for it.
    virtual bool allowsInteraction() = 0;
    // The asking is over.
    virtual void release() = 0;
    // The log-out does not go ahead.
    virtual void cancel() = 0;
};
