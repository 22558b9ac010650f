/*
 * Skelvane - trajectory solver for game hosts.
 *
 * Simulations of a point mass in a plane under a constant acceleration and quadratic drag, each
 * advanced one output interval at a time by an adaptive Runge-Kutta-Fehlberg 4(5) driver in
 * double precision. The exports without a handle work on the default simulation, which exists
 * from load; one simulation per projectile is made by handle (see "Simulations by handle"
 * below). Every export is called from one thread, one call at a time.
 *
 * Calling order:
 *   1. selectRHS(1, 4, params)            choose the projectile model and its parameters
 *   2. initSimDouble(4, power, initial)   load the state, tolerances 10^power, time 0
 *   3. per frame: advanceSimDouble(dt), then getSimStateDouble(&t, state)
 *   updateParams, setRKF_ICs, setSolverFlag and dump_u_dudt may come between advances.
 *
 * Every export has C linkage, the cdecl convention and an undecorated name. No export ends the
 * host process, none lets an exception out (it answers as for invalid input instead) and none
 * reads or writes outside the arrays described here; a NULL pointer where an array is expected
 * means nothing is read from or written to it. A frame allocates no memory: the integrator's work
 * arrays live on the stack, except for r4_rkf45 with more than 100 equations, which takes them
 * from the heap and answers 8 when they cannot be had.
 *
 * The trace file "op1.txt" is written in the current working directory by selectRHS (fresh file),
 * initSimDouble and dump_u_dudt (appended). A trace file that cannot be opened is skipped, and so
 * is one that is no regular file (a FIFO, a socket, a device): nothing waits on it. A write past
 * the process's file-size limit (ulimit -f) fails as on a full disk; on POSIX it raises no
 * SIGXFSZ, and the host's signal mask comes back as it was. A NaN is written "nan" whatever its
 * sign, on every build.
 */
#ifndef SKELVANE_H
#define SKELVANE_H

#include <stdint.h>

/* The library marks its exports; a host including this header declares plain functions. */
#if defined(SKELVANE_BUILDING_LIBRARY) && defined(_WIN32)
#define SKELVANE_API __declspec(dllexport)
#elif defined(SKELVANE_BUILDING_LIBRARY)
#define SKELVANE_API __attribute__((visibility("default")))
#else
#define SKELVANE_API
#endif
#if defined(_WIN32)
#define SKELVANE_CALL __cdecl
#else
#define SKELVANE_CALL
#endif

/*
 * Integrator flags. The same codes go into both drivers as the caller's request (r4_rkf45's flag
 * argument, setSolverFlag) and come back as the outcome (advanceSimDouble, r4_rkf45).
 *
 * Requests:
 *   SKELVANE_FLAG_START (1)            start afresh from the current time and state
 *   SKELVANE_FLAG_START_STEPWISE (-1)  start afresh in single-step mode (one step per call)
 *   SKELVANE_FLAG_CONTINUE (2)         continue; after a 3, 4 or 7 it also resumes, so a host
 *                                      need only ever pass 2, except to stay in single-step
 *                                      mode (see the limits below)
 *   SKELVANE_FLAG_CONTINUE_STEPWISE (-2) continue in single-step mode
 *
 * Outcomes, and what the host does next. advanceSimDouble stores the outcome as the flag of the
 * next advance, except that 4 and 7 are stored as 2 and 8 is not stored at all.
 *   2  SKELVANE_FLAG_REACHED: the interval end was reached.
 *        -> next frame.
 *  -2  SKELVANE_FLAG_STEP_TAKEN: single-step mode took one step; the end is not reached.
 *        -> advance again with the rest of the frame (frame end - t).
 *   3  SKELVANE_FLAG_RELERR_RAISED: the relative tolerance was below its floor
 *      (1.00044408920985e-12 in double, 2.3841957e-07 in r4_rkf45) and was raised to it;
 *      nothing was integrated.
 *        -> advance again with the same dt (r4_rkf45: call again with 2).
 *   4  SKELVANE_FLAG_BUDGET_USED: 3000 model evaluations since the start or the last reset; t lies
 *      inside the interval.
 *        -> advance again with the rest of the frame (r4_rkf45: call again with 2, same target);
 *           the budget starts afresh.
 *   5  SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE: a component and its candidate were both zero
 *      while the absolute tolerance is 0.
 *        -> only initSimDouble with a tolerance exponent whose 10^power is not 0 helps
 *           (r4_rkf45: call with flag 5 and abserr > 0).
 *   6  SKELVANE_FLAG_ACCURACY_UNREACHABLE: no step size can help; t, y and yp are those of the
 *      last accepted step. At once when the derivative cannot be evaluated where the step starts
 *      (a zero mass, a NaN or infinite parameter): mend the parameters. Otherwise the accuracy
 *      cannot be reached at this time: after shrinking, the step fell below 26 eps |t| or no
 *      longer moves t, or the one Euler step of a tiny interval would leave a value that is not
 *      finite. (A trial step that overflows is only rejected and shrunk, like any other.)
 *        -> setSolverFlag(1) to restart from the current state (r4_rkf45: call with flag 1); a 6
 *           that persists after the restart needs initSimDouble (and parameters the model can
 *           work with).
 *   7  SKELVANE_FLAG_CROWDED: the 100th call whose interval was at most half the step size;
 *      nothing was integrated.
 *        -> advance again with the same dt (r4_rkf45: call again with 2).
 *   8  SKELVANE_FLAG_INVALID: the call was invalid and changed nothing: a non-finite dt, time,
 *      target, tolerance or state entry, a zero-length interval, no model selected, or a flag
 *      the protocol does not allow (6, 7, 8 passed in, 5 while abserr is 0, 2 after a 6).
 *        -> the next valid advance continues. Where the stored flag itself is not allowed (the
 *           host passed it with setSolverFlag, or it is a 5 or 6 left unanswered), every advance
 *           answers 8 until setSolverFlag(1) or initSimDouble.
 *
 * The host loop, per frame: advance(dt); after 3 or 7 advance(dt) again; after 4 or -2 advance
 * the rest of the frame; at most a small fixed number of advances per frame (the project's own
 * hosts allow 8), then leave the frame, since the next one continues; after 5, 6 or 8 stop and
 * act as above. Such a loop ends whatever the input. A flight started with -1 passes -2 before
 * every advance that follows a 2, 4 or 7.
 *
 * Tolerance exponents (initSimDouble sets both tolerances to 10^power in double): -323 to 308
 * give non-zero, finite tolerances; below -323 both are 0 (the relative one is raised, a 5 may
 * follow), above 308 they are infinite (8). For r4_rkf45's float tolerances, 10^power is non-zero
 * for power >= -45 and finite for power <= 38. Relative tolerances at 10^-12 (double) or 10^-7
 * (float) and below are raised to the floor, once, with a 3.
 *
 * Limits a game can meet:
 * - Single-step mode lasts until a call answers 2, 4 or 7 (advanceSimDouble stores 4 and 7 as
 *   2): pass -2 again to stay in it, with setSolverFlag(-2) before the next advance or as
 *   r4_rkf45's flag.
 * - Flight time: t should be the flight's own time, starting at 0 for each shot, not the game's
 *   clock. The single-precision driver takes one Euler step per call once
 *   |dt| <= 26 * 2^-23 * t (t > 5377 s at 60 fps, 1344 s at 240 fps). The double driver's own
 *   rule is far away (t > 2.9e12 s at 60 fps), but the time it hands back is a float: beyond
 *   2^17 s (36 h) its resolution is 1/64 s and frame ends round to it.
 * - Subnormal results (floats below 1.17549435e-38 in magnitude, such as a velocity decaying
 *   towards 0) may differ by one float ulp between the DLL and the Linux library: the DLL's C
 *   runtime pow runs on the x87 unit, which rounds them twice.
 */
#define SKELVANE_FLAG_START 1
#define SKELVANE_FLAG_START_STEPWISE (-1)
#define SKELVANE_FLAG_CONTINUE 2
#define SKELVANE_FLAG_CONTINUE_STEPWISE (-2)
#define SKELVANE_FLAG_REACHED 2
#define SKELVANE_FLAG_STEP_TAKEN (-2)
#define SKELVANE_FLAG_RELERR_RAISED 3
#define SKELVANE_FLAG_BUDGET_USED 4
#define SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE 5
#define SKELVANE_FLAG_ACCURACY_UNREACHABLE 6
#define SKELVANE_FLAG_CROWDED 7
#define SKELVANE_FLAG_INVALID 8

/* Entries of the simulation's state and derivative vectors, and of the model parameters. */
#define SKELVANE_STATE_CAPACITY 100
#define SKELVANE_PARAMETER_COUNT 50
#define SKELVANE_INITIAL_VALUE_COUNT 20

/* The simulation the exports without a handle act on, and how many more can live at once. */
#define SKELVANE_DEFAULT_SIMULATION 1
#define SKELVANE_MAX_SIMULATIONS 1024

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Chooses the model and starts a fresh trace file.
 * modelCode: 1 selects the projectile model (both precisions); any other code keeps the current
 *   selection (none after load).
 * equationCount: number of equations in use (4 for the projectile model; at most 100 are used).
 * parameters: SKELVANE_PARAMETER_COUNT (50) floats, all copied (0 mass, 1 acceleration along
 *   +y, 2 drag coefficient, 3 fluid density, 4 sphere radius; the model uses no other). NULL
 *   keeps the current parameters.
 * Zeroes the state and derivative vectors up to equationCount; time, tolerances and flag stay.
 */
SKELVANE_API void SKELVANE_CALL selectRHS(int32_t modelCode, int32_t equationCount,
                                          const float* parameters);

/*
 * Loads the initial state and makes the next advance start afresh.
 * equationCount: number of equations in use.
 * power: both tolerances become 10^power (-6 gives 1e-6).
 * initialValues: SKELVANE_INITIAL_VALUE_COUNT (20) floats; all 20 are read and stored whatever
 *   equationCount is. NULL keeps the state.
 * Sets time 0 and flag 1, evaluates the derivatives once (skipped while no model is selected)
 * and appends the initialisation block to the trace file. Returns the flag, always 1.
 */
SKELVANE_API int32_t SKELVANE_CALL initSimDouble(int32_t equationCount, int32_t power,
                                                 const float* initialValues);

/*
 * Overwrites state entries 0 to count-1 with values (widened to double); count <= 0 or NULL
 * values change nothing. Time, derivatives, flag and equation count are untouched.
 * values: count floats, at most SKELVANE_STATE_CAPACITY (100) read (a larger count is clamped).
 */
SKELVANE_API void SKELVANE_CALL setRKF_ICs(int32_t count, const float* values);

/*
 * Integrates from the current time t to t + dt (formed in double precision) and returns the
 * integrator's flag for this interval (SKELVANE_FLAG_*, above). Flags 4 and 7 are returned as
 * they are but stored as 2, so the next advance continues; an 8 is not stored, so after an
 * invalid dt (NaN, infinite, or 0 on a running simulation) the next valid advance continues as
 * if the call had not been made. Writes no trace output.
 */
SKELVANE_API int32_t SKELVANE_CALL advanceSimDouble(float dt);

/*
 * Reads the simulation back, rounded to single precision.
 * time: receives t (NULL: skipped). state: receives the first equationCount entries of the state
 * vector (NULL: skipped); the caller provides room for equationCount floats, at most
 * SKELVANE_STATE_CAPACITY (100) written (a larger count is clamped): 100 floats are always enough.
 */
SKELVANE_API void SKELVANE_CALL getSimStateDouble(float* time, float* state);

/*
 * Sets the flag handed to the integrator on the next advance, whatever its value.
 * 1 restarts from the current time and state; -1 restarts in single-step mode, and -2 stays in it
 * (see the limits above).
 */
SKELVANE_API void SKELVANE_CALL setSolverFlag(int32_t flag);

/*
 * Replaces all SKELVANE_PARAMETER_COUNT (50) model parameters, all read; the next derivative
 * evaluation uses them. NULL: no change.
 */
SKELVANE_API void SKELVANE_CALL updateParams(const float* parameters);

/*
 * Appends the current state and derivative vectors to the trace file, in whole groups of four.
 */
SKELVANE_API void SKELVANE_CALL dump_u_dudt(void);

/*
 * The RKF45 driver in single precision, on arrays the host owns. Every stored value is a float;
 * the arithmetic inside one expression is done in double and rounded once, so the results are
 * the same to the bit on every build, subnormal results aside (see the limits above). The model
 * is the single-precision projectile model chosen by selectRHS(1, ...), with the lumped drag
 * coefficient params[2] (c = 0.5 rho Cd pi r^2).
 *
 * n: number of equations, at least 4 (the model writes four entries); y and yp hold n floats
 *   each, and n entries of each are read and written however large n is: the library does not
 *   bound n, the host must.
 * y: state, replaced by the solution at the time reached. Entries past the fourth stay constant.
 * yp: derivative at (t, y); computed on a start, relied upon by every other call.
 * t: current time, set to the time reached: the flight's own time, from 0 for each shot (see the
 *   limits above). tout: target time.
 * relerr: relative tolerance; raised to 2.3841957e-07 (result 3) when below it.
 * abserr: absolute tolerance.
 * flag: 1 start, -1 start in single-step mode, 2 / -2 continue; 3, 4 and 5 also resume after
 *   that result (4 resets the evaluation budget; 5 needs abserr > 0).
 * Returns the SKELVANE_FLAG_* codes above. 8 (invalid input: NULL pointers, n < 4, no model
 * selected, a non-finite t, tout, relerr, abserr or y entry, t = tout on a continuation, or a
 * flag the protocol does not allow) changes nothing. After a 3, 4 or 7, call again with 2, or -2
 * in single-step mode (not with the code returned: passing 7 answers 8).
 * The driver keeps one saved state between calls, apart from the double-precision simulation's:
 * a host running two single-precision integrations side by side restarts (flag 1) on each switch.
 */
SKELVANE_API int32_t SKELVANE_CALL r4_rkf45(int32_t n, float* y, float* yp, float* t, float tout,
                                            float* relerr, float abserr, int32_t flag);

/* Single-precision machine epsilon measured at run time: 2^-23 (1.1920929e-07). */
SKELVANE_API float SKELVANE_CALL calcEpsilon(void);

/*
 * Double-precision machine epsilon measured at run time: 2^-52 (2.220446049250313e-16).
 * UnrealScript has no double: see the README on binding this export.
 */
SKELVANE_API double SKELVANE_CALL calcEpsilonDouble(void);

/*
 * Simulations by handle: one per projectile.
 *
 * The exports above act on the default simulation, handle SKELVANE_DEFAULT_SIMULATION (1), which
 * exists from load and cannot be destroyed. createSimulation makes another one; each export
 * above that reads or writes the simulation has a twin named sim + its name with the first
 * letter in capitals, which takes the handle first and then the same arguments, and acts on that
 * simulation exactly as the export acts on the default one, bit for bit. Every simulation has its
 * own state, time, tolerances, flag, model, parameters, trace setting and saved state of each
 * driver (simR4_rkf45 uses the handle's own, so several host-owned single-precision integrations
 * run side by side without restarts): no call on one handle changes another simulation.
 *
 * Handles are positive. A handle that was never issued, was destroyed, is 0 or negative is
 * refused: simAdvanceSimDouble, simR4_rkf45 and simFlyFrame answer 8 and change nothing,
 * simInitSimDouble answers 0 (so that 1 still means "bound and done"), destroySimulation and
 * simSetTrace answer 0, the twins without a result do nothing. A destroyed handle never becomes
 * valid again while the library stays loaded, so a stale handle cannot reach another projectile.
 *
 * Capacity and memory: up to SKELVANE_MAX_SIMULATIONS (1024) simulations besides the default one
 * live at once; each takes about 2 KB (its record: 1,960 bytes in the 32-bit DLL), allocated when
 * it is made and released when it is destroyed. A frame of any simulation (simFlyFrame, or
 * simAdvanceSimDouble and simGetSimStateDouble) allocates nothing and touches no file.
 *
 * Trace: the default simulation writes "op1.txt" as selectRHS, initSimDouble and dump_u_dudt
 * describe. A simulation made by handle writes no trace file (so making one per shot costs no
 * disk access) until simSetTrace(sim, 1) turns it on: then its simSelectRHS, simInitSimDouble and
 * simDump_u_dudt write the same blocks to "op1-<handle>.txt" (for example "op1-2.txt") in the
 * current working directory.
 *
 * In a game: each projectile makes its simulation when it begins play, flies it with one
 * simFlyFrame per tick and destroys it when it is destroyed. An actor's Destroyed event does not
 * run on every level change or editor play stop, so handles can leak within one game process:
 * call destroyAllSimulations from GameInfo.InitGame, which runs before any actor's PreBeginPlay
 * (not from PostBeginPlay, which runs in the same pass as the actors' and could destroy handles
 * they already made).
 */

/* A new simulation in the state of a freshly loaded library (no model selected, flag and saved
 * states at their load values, no trace file); its handle, or 0 when none can be had. */
SKELVANE_API int32_t SKELVANE_CALL createSimulation(void);

/* Destroys the simulation of that handle: 1 when it was live and is now gone, else 0 (the
 * default simulation is never destroyed). */
SKELVANE_API int32_t SKELVANE_CALL destroySimulation(int32_t sim);

/* Destroys every simulation but the default one; answers how many it destroyed. */
SKELVANE_API int32_t SKELVANE_CALL destroyAllSimulations(void);

/* Turns the trace file "op1-<handle>.txt" of a simulation made by handle on (traced != 0) or off;
 * 1 when done, 0 for an unknown handle or the default simulation (whose trace is "op1.txt"). */
SKELVANE_API int32_t SKELVANE_CALL simSetTrace(int32_t sim, int32_t traced);

/* The twins of the exports above, on the simulation of a handle. */
SKELVANE_API void SKELVANE_CALL simSelectRHS(int32_t sim, int32_t modelCode, int32_t equationCount,
                                             const float* parameters);
SKELVANE_API int32_t SKELVANE_CALL simInitSimDouble(int32_t sim, int32_t equationCount,
                                                    int32_t power, const float* initialValues);
SKELVANE_API void SKELVANE_CALL simSetRKF_ICs(int32_t sim, int32_t count, const float* values);
SKELVANE_API int32_t SKELVANE_CALL simAdvanceSimDouble(int32_t sim, float dt);
SKELVANE_API void SKELVANE_CALL simGetSimStateDouble(int32_t sim, float* time, float* state);
SKELVANE_API void SKELVANE_CALL simSetSolverFlag(int32_t sim, int32_t flag);
SKELVANE_API void SKELVANE_CALL simUpdateParams(int32_t sim, const float* parameters);
SKELVANE_API void SKELVANE_CALL simDump_u_dudt(int32_t sim);
SKELVANE_API int32_t SKELVANE_CALL simR4_rkf45(int32_t sim, int32_t n, float* y, float* yp,
                                               float* t, float tout, float* relerr, float abserr,
                                               int32_t flag);

/*
 * One game frame of a simulation in one call, for one call per projectile per tick: advances it
 * by dt through the frame routine the project's hosts use (the same dt again after 3 or 7, the
 * rest of the frame after 4 or -2, at most 8 advances, then the frame is left where it stands and
 * the next one advances from the time reached), then reads the time and state back as
 * simGetSimStateDouble does (time and state may be NULL). Returns the frame's last flag: 5, 6 and
 * 8 need the host as the flag table says; every other value means the flight goes on, and the
 * next frame advances from the time reached: 2 when the frame's end was reached, -2 or 4 when the
 * float time reached the frame's end or the bound left the frame short, 3 or 7 when the bound
 * left it short. The same bits as the host's own loop of simAdvanceSimDouble and
 * simGetSimStateDouble. An unknown handle answers 8 and leaves time and state untouched.
 */
SKELVANE_API int32_t SKELVANE_CALL simFlyFrame(int32_t sim, float dt, float* time, float* state);

#ifdef __cplusplus
}
#endif

#endif /* SKELVANE_H */
