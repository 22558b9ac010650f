// One host frame through the integrator's flag protocol, written once for every frame routine:
// the library's own simFlyFrame and every host program of the project's (through host/). After
// 3 or 7 nothing was integrated, so the same interval is asked again; after 4 (budget used) or
// -2 (single-step mode) part of it was, so the rest of the frame is asked for. A frame makes at
// most kMaxAdvancesPerFrame calls, so no input can keep a host in it: a frame the bound cut
// short is left where it stands, and the next frame advances from the time reached (the
// simulation then runs behind the game's clock by what was left). 5, 6 and 8 end the frame at
// once; the host acts on them as include/skelvane.h says.
//
// Header only, depending on nothing but the flag codes, so that the library includes it without
// depending on host-side code.
#ifndef SKELVANE_FRAME_ROUTINE_H
#define SKELVANE_FRAME_ROUTINE_H

#include <cstdint>

#include "skelvane.h"

namespace skelvane {

constexpr int kMaxAdvancesPerFrame = 8;

struct FrameOutcome {
    int32_t flag = 0;                            // the library's last answer
    int advances = 0;                            // calls made for this frame
    bool complete = false;                       // the frame's end was reached
    int32_t answers[kMaxAdvancesPerFrame] = {};  // every answer, in order; flag is the last

    void note(int32_t answer) {
        answers[advances++] = answer;
        flag = answer;
    }

    // 5, 6 or 8 (or a code outside the protocol): the flight cannot go on by advancing again.
    bool needsHost() const { return !complete && !continuable(flag); }
    // The bound cut the frame short although the library could have gone on.
    bool gaveUp() const { return !complete && continuable(flag); }

    static bool continuable(int32_t f) {
        return f == SKELVANE_FLAG_REACHED || f == SKELVANE_FLAG_STEP_TAKEN ||
               f == SKELVANE_FLAG_RELERR_RAISED || f == SKELVANE_FLAG_BUDGET_USED ||
               f == SKELVANE_FLAG_CROWDED;
    }
};

// How the host started its flight, which the frame routines keep to from then on: interval mode
// (flag 1; a call normally ends at the frame's end) or single-step mode (flag -1; one step per
// call, so a frame takes as many calls as steps, up to the bound).
enum class StepMode { interval, stepwise };

// The double-precision protocol, whose target is always the time reached plus the interval.
// advance(interval) -> flag makes one call; timeReached() -> float reads the time back;
// setFlag(flag) sets the flag of the next advance. frameStart is the time the host read back at
// the end of the previous frame.
//
// A stepwise flight stays stepwise. The library stores the 2 that ends single-step mode's last
// step in a frame (and stores 4 and 7 as 2), and a 2 handed back to the integrator continues in
// interval mode: every later frame would take the whole interval in one call. So in
// StepMode::stepwise the routine passes -2 again, with setFlag, right after every 2, 4 and 7
// answer, before the next advance within this frame or the first one of the next; the host's own
// setSolverFlag between frames still comes after it and wins. (A -2 is stored as it is, and a 3
// resumes as the refused call asked.)
template <typename Advance, typename TimeReached, typename SetFlag>
FrameOutcome advanceFrameWith(float frameStart, float dt, StepMode mode, Advance advance,
                              TimeReached timeReached, SetFlag setFlag) {
    const float frameEnd = frameStart + dt;
    FrameOutcome out;
    float interval = dt;
    while (out.advances < kMaxAdvancesPerFrame) {
        out.note(advance(interval));
        if (mode == StepMode::stepwise &&
            (out.flag == SKELVANE_FLAG_REACHED || out.flag == SKELVANE_FLAG_BUDGET_USED ||
             out.flag == SKELVANE_FLAG_CROWDED)) {
            setFlag(SKELVANE_FLAG_CONTINUE_STEPWISE);
        }
        if (out.flag == SKELVANE_FLAG_REACHED) {
            out.complete = true;
            break;
        }
        if (out.flag == SKELVANE_FLAG_BUDGET_USED || out.flag == SKELVANE_FLAG_STEP_TAKEN) {
            interval = frameEnd - timeReached();
            if (!(interval > 0.0f)) {
                out.complete = true;  // as far as the host's float time can tell
                break;
            }
        } else if (out.flag != SKELVANE_FLAG_RELERR_RAISED && out.flag != SKELVANE_FLAG_CROWDED) {
            break;
        }
    }
    return out;
}

// An interval-mode flight, which never needs to set the flag.
template <typename Advance, typename TimeReached>
FrameOutcome advanceFrameWith(float frameStart, float dt, Advance advance,
                              TimeReached timeReached) {
    return advanceFrameWith(frameStart, dt, StepMode::interval, advance, timeReached,
                            [](int32_t) {});
}

// The r4_rkf45 protocol, towards an absolute target. call(target, request) -> flag makes one
// call; request is the flag to pass, which the routine keeps: the start (1 or -1) the first
// time, then, after every answer that continues the flight (2, -2, 3, 4, 7), 2 for a flight
// started with 1 and -2 for one started with -1. The sign of request is the flight's mode: a
// stepwise flight stays stepwise within the frame and at the next one, since a 2 would continue
// in interval mode. (After a 3 that interrupted a start, 2 or -2 redoes the start.)
template <typename Call>
FrameOutcome advanceSingleFrameWith(float target, int32_t& request, Call call) {
    const int32_t continuation =
        request < 0 ? SKELVANE_FLAG_CONTINUE_STEPWISE : SKELVANE_FLAG_CONTINUE;
    FrameOutcome out;
    while (out.advances < kMaxAdvancesPerFrame) {
        out.note(call(target, request));
        if (out.flag == SKELVANE_FLAG_REACHED) {
            request = continuation;
            out.complete = true;
            break;
        }
        if (!FrameOutcome::continuable(out.flag)) {
            break;
        }
        request = continuation;
    }
    return out;
}

}  // namespace skelvane

#endif
