#pragma once

#include <condition_variable>
#include <mutex>

// Lets the view's pictures go before the thumbnails when both want a core:
// while a picture the view waits for is made, thumbnail workers wait before
// they begin another image. A worker
// finishes the image in hand. Any thread may use it; one object is shared by
// the window's view and its thumbnail pipelines, and outlives them.
class DecodePriority
{
public:
    // Held while the view decodes.
    class ViewDecode
    {
    public:
        explicit ViewDecode(DecodePriority *priority)
            : owner(priority)
        {
            if (owner)
                owner->viewStarted();
        }
        ~ViewDecode()
        {
            if (owner)
                owner->viewEnded();
        }
        ViewDecode(const ViewDecode &) = delete;
        ViewDecode &operator=(const ViewDecode &) = delete;

    private:
        DecodePriority *owner;
    };

    // Returns once the view is not decoding.
    void waitForView()
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return viewDecodes == 0; });
    }

private:
    void viewStarted()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++viewDecodes;
    }
    void viewEnded()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --viewDecodes;
        }
        idle.notify_all();
    }

    std::mutex mutex;
    std::condition_variable idle;
    int viewDecodes = 0;
};
