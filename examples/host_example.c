/*
 * A C host for Skelvane.dll and Dunmoral.dll, loading them the way the game does: each DLL by
 * its bare name with LoadLibraryW, each export by its undecorated name with GetProcAddress. No
 * import library is needed (the .def files in lib/ make one for a host that prefers linking).
 *
 * It flies the default shot (a 2 kg sphere of radius 0.1 m in air, launched at 30 m/s and
 * 45 degrees) at 60 frames per second, answering every flag as the flag table in skelvane.h
 * says, and prints where it lands. Then it reads the sample truss data file "TestTruss.txt"
 * from the working directory with Dunmoral: six tagged records, then two plain ones.
 *
 * Build for 32-bit Windows with any C compiler, e.g.
 *     i686-w64-mingw32-gcc -std=c11 -I include examples/host_example.c -o host_example.exe
 * and run it in a folder holding TestTruss.txt, with both DLLs beside the program.
 */
#include <stdio.h>
#include <windows.h>

#include "dunmoral.h"
#include "skelvane.h"

typedef void(SKELVANE_CALL* SelectRhs)(int32_t, int32_t, const float*);
typedef int32_t(SKELVANE_CALL* InitSimDouble)(int32_t, int32_t, const float*);
typedef int32_t(SKELVANE_CALL* AdvanceSimDouble)(float);
typedef void(SKELVANE_CALL* GetSimStateDouble)(float*, float*);
typedef void(DUNMORAL_CALL* OpenDataFile)(void);
typedef int32_t(DUNMORAL_CALL* ParseRecord)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);
typedef int32_t(DUNMORAL_CALL* CloseFile)(void);

enum { kMaxAdvancesPerFrame = 8 }; /* no answer keeps the host in one frame */
static const float kFrameSeconds = 1.0f / 60.0f;
static const float kFlightTimeLimit = 120.0f;

/* The one function pointer type every other converts to and from without a warning. */
typedef void (*AnyFunction)(void);

/* The export of that name, or NULL (with a message). */
static AnyFunction lookUp(HMODULE library, const char* name) {
    AnyFunction function = (AnyFunction)GetProcAddress(library, name);
    if (function == NULL) {
        fprintf(stderr, "export %s not found\n", name);
    }
    return function;
}

/* One frame: the library's answer for it, 2 once the frame's end is reached. */
static int32_t advanceFrame(AdvanceSimDouble advance, GetSimStateDouble read, float frameStart) {
    const float frameEnd = frameStart + kFrameSeconds;
    float interval = kFrameSeconds;
    int32_t flag = 0;
    int advances;
    for (advances = 0; advances < kMaxAdvancesPerFrame; ++advances) {
        flag = advance(interval);
        if (flag == SKELVANE_FLAG_BUDGET_USED || flag == SKELVANE_FLAG_STEP_TAKEN) {
            float now = 0.0f;
            read(&now, NULL); /* part of the frame was integrated: ask for the rest */
            interval = frameEnd - now;
            if (!(interval > 0.0f)) {
                return SKELVANE_FLAG_REACHED;
            }
        } else if (flag != SKELVANE_FLAG_RELERR_RAISED && flag != SKELVANE_FLAG_CROWDED) {
            return flag; /* 2: done; 5, 6 and 8 need the host (see skelvane.h) */
        }
    }
    return flag; /* the bound cut the frame short; the next frame goes on from here */
}

static int flyDefaultShot(HMODULE skelvane) {
    SelectRhs selectModel = (SelectRhs)lookUp(skelvane, "selectRHS");
    InitSimDouble initialise = (InitSimDouble)lookUp(skelvane, "initSimDouble");
    AdvanceSimDouble advance = (AdvanceSimDouble)lookUp(skelvane, "advanceSimDouble");
    GetSimStateDouble readBack = (GetSimStateDouble)lookUp(skelvane, "getSimStateDouble");
    float parameters[SKELVANE_PARAMETER_COUNT] = {2.0f, -9.81f, 0.47f, 1.225f, 0.1f};
    float initial[SKELVANE_INITIAL_VALUE_COUNT] = {0.0f, 21.2132034f, 0.0f, 21.2132034f};
    float state[SKELVANE_STATE_CAPACITY] = {0.0f}; /* room for whatever count the library keeps */
    float t = 0.0f, lastT = 0.0f, lastX = 0.0f, lastY = 0.0f;
    int frames = 0;

    if (!selectModel || !initialise || !advance || !readBack) {
        return 1;
    }
    selectModel(1, 4, parameters);
    initialise(4, -6, initial);
    while (t < kFlightTimeLimit) {
        const int32_t flag = advanceFrame(advance, readBack, t);
        if (flag != SKELVANE_FLAG_REACHED && flag != SKELVANE_FLAG_RELERR_RAISED &&
            flag != SKELVANE_FLAG_BUDGET_USED && flag != SKELVANE_FLAG_CROWDED &&
            flag != SKELVANE_FLAG_STEP_TAKEN) {
            fprintf(stderr, "Skelvane answered %d at t = %g s; see the flag table in skelvane.h\n",
                    (int)flag, t);
            return 1;
        }
        lastT = t, lastX = state[0], lastY = state[2];
        readBack(&t, state);
        ++frames;
        if (state[2] < 0.0f && state[3] < 0.0f) {
            /* Back at launch height within this frame: interpolate linearly within it. */
            const float share = lastY / (lastY - state[2]);
            printf("Skelvane: landed after %.3f s at %.3f m, %d frames\n",
                   lastT + share * (t - lastT), lastX + share * (state[0] - lastX), frames);
            return 0;
        }
    }
    fprintf(stderr, "Skelvane: still in the air after %g s\n", kFlightTimeLimit);
    return 1;
}

static int readSampleTruss(HMODULE dunmoral) {
    OpenDataFile openFixedFile = (OpenDataFile)lookUp(dunmoral, "openDataFile");
    ParseRecord parseTagged = (ParseRecord)lookUp(dunmoral, "parseLineNew");
    ParseRecord parsePlain = (ParseRecord)lookUp(dunmoral, "parseLine");
    CloseFile closeData = (CloseFile)lookUp(dunmoral, "closeFile");
    int32_t v[5];
    int i;

    if (!openFixedFile || !parseTagged || !parsePlain || !closeData) {
        return 1;
    }
    openFixedFile(); /* the fixed "TestTruss.txt" in the working directory; see "debug.txt" */
    for (i = 0; i < 6; ++i) {
        parseTagged(&v[0], &v[1], &v[2], &v[3], &v[4]);
        if (v[0] == 0) {
            fprintf(stderr,
                    "Dunmoral: no record in TestTruss.txt (is it in the working "
                    "directory? debug.txt says whether it opened)\n");
            closeData();
            return 1;
        }
        printf("Dunmoral: tagged record %c %d %d %d %d\n", (char)v[0], (int)v[1], (int)v[2],
               (int)v[3], (int)v[4]);
    }
    for (i = 0; i < 2; ++i) {
        parsePlain(&v[0], &v[1], &v[2], &v[3], &v[4]);
        printf("Dunmoral: plain record %d %d %d %d %d\n", (int)v[0], (int)v[1], (int)v[2],
               (int)v[3], (int)v[4]);
    }
    closeData();
    return 0;
}

int main(void) {
    HMODULE skelvane = LoadLibraryW(L"Skelvane.dll");
    HMODULE dunmoral = LoadLibraryW(L"Dunmoral.dll");
    int status = 1;
    if (skelvane == NULL || dunmoral == NULL) {
        fprintf(stderr, "cannot load %s (error %lu): put the DLL beside this program\n",
                skelvane == NULL ? "Skelvane.dll" : "Dunmoral.dll", (unsigned long)GetLastError());
    } else {
        status = flyDefaultShot(skelvane) | readSampleTruss(dunmoral);
    }
    if (skelvane != NULL) {
        FreeLibrary(skelvane);
    }
    if (dunmoral != NULL) {
        FreeLibrary(dunmoral);
    }
    return status;
}
