// The threads of a block, each on a fiber of its own: a thread runs until it
// ends or reaches a barrier; once every thread of the block waits at a
// barrier, they go on, in order of their index. A barrier some threads never
// reach (they ended) is a fault of the launch, not a hang. As on a GPU, every
// __syncthreads() is the same barrier of the block, wherever it stands in the
// code (the compiler may copy one call into several places).
// Fibers switch with a few instructions of our own (the callee-saved
// registers, the stack pointer and the floating-point control words of the
// x86-64 System V ABI), not through ucontext, whose switch is a system call.

#include "common/GPU/Emulated/Execution.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" void tessaline_emulated_switch(void** save, void* load);
asm(R"(
    .text
    .globl tessaline_emulated_switch
    .hidden tessaline_emulated_switch
    .type tessaline_emulated_switch, @function
tessaline_emulated_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size tessaline_emulated_switch, .-tessaline_emulated_switch
    .section .note.GNU-stack,"",@progbits
    .text
)");

thread_local uint3 threadIdx;
thread_local uint3 blockIdx;
thread_local dim3 blockDim;
thread_local dim3 gridDim;

namespace PAVO::cuda_emulation {

namespace {

/// Bytes of a fiber's stack, below a guard page that stops an overflow.
constexpr size_t kStackBytes = 256 * 1024;
constexpr size_t kGuardBytes = 4096;

struct Stack {
    unsigned char* base;
    Stack() {
        void* memory =
            mmap(nullptr, kStackBytes + kGuardBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            std::fputs("emulated CUDA device: no memory for a thread's stack\n", stderr);
            std::abort();
        }
        base = static_cast<unsigned char*>(memory);
        mprotect(base, kGuardBytes, PROT_NONE);
    }
    unsigned char* top() const { return base + kStackBytes + kGuardBytes; }
};

enum class State { Running, AtBarrier, Ended, Faulted };

struct Thread {
    void* sp = nullptr;
    int stack = -1;
    State state = State::Running;
};

/// The block being run, on this (stream worker's) thread.
struct Block {
    std::vector<Thread> threads;
    const std::function<void()>* body = nullptr;
    unsigned current = 0;
    void* schedulerSp = nullptr;
};

// Stacks are kept for the next blocks; one grid runs at a time (Launch.cpp).
std::vector<Stack> stacks;
std::vector<int> freeStacks;
thread_local Block* block = nullptr;

int takeStack() {
    if (freeStacks.empty()) {
        stacks.emplace_back();
        return static_cast<int>(stacks.size()) - 1;
    }
    const int stack = freeStacks.back();
    freeStacks.pop_back();
    return stack;
}

uint3 indexOf(unsigned linear) {
    return {linear % blockDim.x, linear / blockDim.x % blockDim.y, linear / (blockDim.x * blockDim.y)};
}

[[noreturn]] void fiberEntry() {
    Block& b = *block;
    (*b.body)();
    Thread& self = b.threads[b.current];
    self.state = State::Ended;
    tessaline_emulated_switch(&self.sp, b.schedulerSp);
    std::abort(); // an ended thread is never resumed
}

/// Resumes (or starts) thread t until it ends, faults or waits at a barrier.
void resume(Block& b, unsigned t) {
    b.current = t;
    threadIdx = indexOf(t);
    Thread& thread = b.threads[t];
    thread.state = State::Running;
    tessaline_emulated_switch(&b.schedulerSp, thread.sp);
    if (thread.state == State::Ended || thread.state == State::Faulted) {
        freeStacks.push_back(thread.stack);
        thread.stack = -1;
    }
}

void start(Block& b, unsigned t) {
    Thread& thread = b.threads[t];
    thread.stack = takeStack();
    // The first switch to the fiber pops the control words and six registers
    // and returns into fiberEntry, with the stack aligned as after a call.
    auto* sp = reinterpret_cast<uint64_t*>(stacks[thread.stack].top());
    *--sp = 0;
    *--sp = reinterpret_cast<uint64_t>(&fiberEntry);
    for (int r = 0; r < 6; ++r) *--sp = 0;
    uint32_t mxcsr = 0;
    uint16_t fcw = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fcw));
    *--sp = static_cast<uint64_t>(mxcsr) | static_cast<uint64_t>(fcw) << 32;
    thread.sp = sp;
    resume(b, t);
}

std::string threadList(const Block& b, State state) {
    std::string list;
    int shown = 0;
    for (unsigned t = 0; t < b.threads.size() && shown < 8; ++t)
        if (b.threads[t].state == state) list += (shown++ ? ", " : "") + std::to_string(t);
    return list;
}

} // namespace

bool runBlock(const LaunchShape& shape, uint3 index, const std::function<void()>& body) {
    Block b;
    b.threads.resize(static_cast<size_t>(shape.block.x) * shape.block.y * shape.block.z);
    b.body = &body;
    blockIdx = index;
    block = &b;
    const auto release = [&] {
        for (Thread& thread : b.threads)
            if (thread.stack >= 0) freeStacks.push_back(std::exchange(thread.stack, -1));
        block = nullptr;
    };
    for (unsigned t = 0; t < b.threads.size(); ++t) {
        start(b, t);
        if (b.threads[t].state == State::Faulted) return release(), false;
    }
    for (;;) {
        unsigned waiting = 0;
        for (const Thread& thread : b.threads) waiting += thread.state == State::AtBarrier;
        if (waiting == 0) return release(), true;
        if (waiting < b.threads.size()) {
            threadIdx = {0, 0, 0};
            recordFault(cudaErrorLaunchFailure, "__syncthreads() not reached by every thread of the block: threads " +
                                                    threadList(b, State::Ended) + " ended while threads " +
                                                    threadList(b, State::AtBarrier) + " wait");
            return release(), false;
        }
        for (unsigned t = 0; t < b.threads.size(); ++t) {
            resume(b, t);
            if (b.threads[t].state == State::Faulted) return release(), false;
        }
    }
}

void syncThreads() {
    if (!block) {
        std::fputs("emulated CUDA device: __syncthreads() outside a kernel\n", stderr);
        std::abort();
    }
    Block& b = *block;
    Thread& self = b.threads[b.current];
    self.state = State::AtBarrier;
    tessaline_emulated_switch(&self.sp, b.schedulerSp);
}

void leaveFaultedThread() {
    if (!block) {
        std::fputs("emulated CUDA device: a fault outside a kernel\n", stderr);
        std::abort();
    }
    Block& b = *block;
    Thread& self = b.threads[b.current];
    self.state = State::Faulted;
    tessaline_emulated_switch(&self.sp, b.schedulerSp);
    std::abort(); // a faulted thread is never resumed
}

} // namespace PAVO::cuda_emulation
