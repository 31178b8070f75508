#pragma once
// What a piece of work running on a background job (BackgroundJob.h) sees of
// its job: whether its owner wants it to stop, and where to report how far
// it has come. Called from the job's own thread only.
class IJobControl {
public:
    // The owner has asked the work to stop; work checks this between steps
    // that leave nothing half done and then throws.
    virtual bool ShouldStop() = 0;
    // From 0 to 1; values outside are clamped.
    virtual void SetProgress(double progress) = 0;

protected:
    ~IJobControl() = default;
};
