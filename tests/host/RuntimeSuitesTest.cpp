// The multi-thread, memory, message and dialogs suites, called as a plug-in calls them.

#include "support/TempHome.h"

#include <ofxhost/DialogAnswerer.h>
#include <ofxhost/Host.h>

#include <ofx/ofxMemory.h>
#include <ofx/ofxMessage.h>
#include <ofx/ofxMultiThread.h>
#include <ofx/ofxTessalineDialogs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

namespace {

class RuntimeSuitesTest : public ::testing::Test {
protected:
    testsupport::TempHome home_;
    ofxhost::Host host_;
    const OfxMultiThreadSuiteV1* threads_ =
        static_cast<const OfxMultiThreadSuiteV1*>(host_.fetchSuite(kOfxMultiThreadSuite, 1));
};

/// What each spawned thread saw.
struct Sighting {
    std::atomic<int> calls{0};
    unsigned int reportedIndex = 99;
    unsigned int threadMax = 0;
    int spawned = 0;
    OfxStatus nested = kOfxStatOK;
};

struct Sightings {
    const OfxMultiThreadSuiteV1* suite;
    Sighting seen[64];
};

void record(unsigned int index, unsigned int max, void* arg) {
    auto* sightings = static_cast<Sightings*>(arg);
    Sighting& s = sightings->seen[index];
    ++s.calls;
    sightings->suite->multiThreadIndex(&s.reportedIndex);
    s.threadMax = max;
    s.spawned = sightings->suite->multiThreadIsSpawnedThread();
    s.nested = sightings->suite->multiThread(record, 2, arg);
}

TEST_F(RuntimeSuitesTest, MultiThreadRunsEachIndexOnceOnItsOwnThread) {
    unsigned int cpus = 0;
    ASSERT_EQ(threads_->multiThreadNumCPUs(&cpus), kOfxStatOK);
    ASSERT_GE(cpus, 1u);
    const unsigned int expected = std::min(cpus, 3u);
    Sightings sightings{threads_, {}};
    ASSERT_EQ(threads_->multiThread(record, 3, &sightings), kOfxStatOK);
    for (unsigned int i = 0; i < 64; ++i) {
        const Sighting& s = sightings.seen[i];
        EXPECT_EQ(s.calls, i < expected ? 1 : 0) << i;
        if (i < expected) {
            EXPECT_EQ(s.reportedIndex, i);
            EXPECT_EQ(s.threadMax, expected);
            EXPECT_EQ(s.spawned, 1);
            EXPECT_EQ(s.nested, kOfxStatErrExists);
        }
    }
    EXPECT_EQ(threads_->multiThreadIsSpawnedThread(), 0);
}

TEST_F(RuntimeSuitesTest, MutexStartsWithItsLockCount) {
    OfxMutexHandle mutex = nullptr;
    ASSERT_EQ(threads_->mutexCreate(&mutex, 1), kOfxStatOK);
    OfxStatus fromOtherThread = kOfxStatOK;
    std::thread([&] { fromOtherThread = threads_->mutexTryLock(mutex); }).join();
    EXPECT_EQ(fromOtherThread, kOfxStatFailed);
    EXPECT_EQ(threads_->mutexUnLock(mutex), kOfxStatOK);
    std::thread([&] {
        fromOtherThread = threads_->mutexTryLock(mutex);
        threads_->mutexUnLock(mutex);
    }).join();
    EXPECT_EQ(fromOtherThread, kOfxStatOK);
    EXPECT_EQ(threads_->mutexDestroy(mutex), kOfxStatOK);
}

TEST_F(RuntimeSuitesTest, MemoryIsAlignedAndReleasedOnce) {
    const auto* memory = static_cast<const OfxMemorySuiteV1*>(host_.fetchSuite(kOfxMemorySuite, 1));
    void* block = nullptr;
    ASSERT_EQ(memory->memoryAlloc(nullptr, 1000, &block), kOfxStatOK);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    std::fill_n(static_cast<char*>(block), 1000, 'x');
    EXPECT_EQ(memory->memoryFree(block), kOfxStatOK);
    EXPECT_EQ(memory->memoryFree(block), kOfxStatErrBadHandle);
}

TEST_F(RuntimeSuitesTest, MessagesAreFormattedAndRecorded) {
    const auto* messages = static_cast<const OfxMessageSuiteV1*>(host_.fetchSuite(kOfxMessageSuite, 1));
    EXPECT_EQ(messages->message(nullptr, kOfxMessageError, "id", "%s has %d%%", "disk", 90), kOfxStatOK);
    EXPECT_EQ(messages->message(nullptr, kOfxMessageQuestion, "q", "continue?"), kOfxStatReplyNo);
    const std::vector<ofxhost::Message> recorded = host_.messages();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].type, kOfxMessageError);
    EXPECT_EQ(recorded[0].id, "id");
    EXPECT_EQ(recorded[0].text, "disk has 90%");
}

TEST_F(RuntimeSuitesTest, DialogsAreNotOfferedWithoutAnAnswerer) {
    EXPECT_EQ(host_.fetchSuite(kTessalineHostDialogsSuite, 1), nullptr);
}

/// Answers questions as told and records what it was asked.
class RecordingAnswerer : public ofxhost::DialogAnswerer {
public:
    bool yes = false;
    std::vector<ofxhost::MessageKind> kinds;
    ofxhost::FileRequest request;

    std::string chooseFile(const ofxhost::FileRequest& asked) override {
        request = asked;
        return "/picked/" + asked.proposedName;
    }
    bool showMessage(ofxhost::MessageKind kind, const std::string&, const std::string&) override {
        kinds.push_back(kind);
        return yes;
    }
};

TEST(DialogsSuiteTest, QuestionsGetTheAnswerersReplyAndPickersItsPath) {
    testsupport::TempHome home;
    RecordingAnswerer answerer;
    ofxhost::HostOptions options;
    options.dialogs = &answerer;
    ofxhost::Host host(options);
    const auto* dialogs =
        static_cast<const TessalineHostDialogsSuiteV1*>(host.fetchSuite(kTessalineHostDialogsSuite, 1));
    ASSERT_NE(dialogs, nullptr);

    struct Case {
        const char* kind;
        bool yes;
        OfxStatus expected;
    };
    const std::vector<Case> cases = {
        {kOfxMessageQuestion, true, kOfxStatReplyYes},
        {kOfxMessageQuestion, false, kOfxStatReplyNo},
        {kOfxMessageWarning, true, kOfxStatOK},
        {kOfxMessageLog, true, kOfxStatErrValue},
    };
    for (const Case& c : cases) {
        answerer.yes = c.yes;
        EXPECT_EQ(dialogs->showMessage(c.kind, "title", "text"), c.expected) << c.kind << c.yes;
    }
    EXPECT_EQ(answerer.kinds,
              (std::vector<ofxhost::MessageKind>{ofxhost::MessageKind::Question, ofxhost::MessageKind::Question,
                                                 ofxhost::MessageKind::Warning}));

    const char* path = nullptr;
    ASSERT_EQ(dialogs->chooseFile(1, "Export", "look.xml", "xml", &path), kOfxStatOK);
    EXPECT_STREQ(path, "/picked/look.xml");
    EXPECT_TRUE(answerer.request.forSaving);
    EXPECT_EQ(answerer.request.title, "Export");
    EXPECT_EQ(answerer.request.extension, "xml");
}

} // namespace
