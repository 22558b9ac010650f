/**
 * Skelvane.dll, the trajectory solver, for UnrealScript. Copy the 32-bit Skelvane.dll into
 * Binaries\Win32\UserCode; DLLBind finds it there by name when this class is loaded.
 *
 * The library holds its simulations per game process, at module level: every script and every
 * instance of this class shares them, and they may outlive a level or a play-in-editor session
 * for as long as the engine keeps the DLL loaded. There is the default simulation, which the
 * exports without a handle fly (selectRHS, initSimDouble, advanceSimDouble, ..., and r4_rkf45's
 * saved state), and one more per handle that createSimulation hands out (up to 1024 at once).
 * The sim* twins take the handle first and then the same arguments, and fly that simulation
 * alone: give each projectile its own. Make it when the projectile begins play, fly it with one
 * simFlyFrame per tick, destroy it with destroySimulation when the projectile is destroyed, and
 * call destroyAllSimulations from GameInfo.InitGame, which runs before any actor's PreBeginPlay,
 * since an actor's Destroyed event does not run on every level change or editor play stop.
 *
 * An unbound DLLBind call does nothing and returns 0: calcEpsilon answers 2^-23 exactly when the
 * DLL is bound, createSimulation a positive handle (0: no simulation could be had), and
 * initSimDouble and simInitSimDouble 1 when bound and done (simInitSimDouble: 0 for a handle that
 * is not live). A handle that is not live changes nothing: the twins that answer a flag answer 8.
 * simSetTrace(Sim, 1) writes that simulation's trace to "op1-<handle>.txt"; by default only the
 * default simulation writes one, "op1.txt".
 *
 * Types as DLLBind hands them over: int is a 32-bit int, float a 32-bit float, out int an
 * int32_t*, out float a float* to one value. The C side takes pointers to float arrays; a
 * struct passed out travels as a pointer to it with 4-byte packing, so each array is a struct
 * wrapping one static float array: a pointer to its first element. The structs are passed out
 * even where the library only reads them.
 *
 * Array sizes: every array is at least as large as anything the library reads or writes through
 * it, whatever the other arguments are. SkelvaneParameters holds the 50 model parameters
 * (SKELVANE_PARAMETER_COUNT in skelvane.h). SkelvaneVector holds 100 entries, the library's
 * state capacity (SKELVANE_STATE_CAPACITY): initSimDouble reads 20 of them, setRKF_ICs,
 * getSimStateDouble and simFlyFrame at most 100 (the library clamps the count to its capacity),
 * and each twin as much as the export it twins. Only r4_rkf45 and simR4_rkf45 reach as far as
 * their N says, which the library does not bound: call IntegrateSingle and simIntegrateSingle,
 * which answer 8 for an N larger than the arrays, instead.
 *
 * Not bound: calcEpsilonDouble returns a double, which UnrealScript has no type for (a float
 * declaration would read the x87 return register by accident of the ABI). Its value on every
 * IEEE machine is 2^-52 = 2.220446049250313e-16; calcEpsilon, the single-precision probe, is bound.
 */
class SkelvaneBinding extends Object
    DLLBind(Skelvane);

/** The 50 model parameters: 0 mass (kg), 1 acceleration along +y (m/s^2, e.g. -9.81),
 *  2 drag coefficient, 3 fluid density, 4 sphere radius; the model uses no other. */
struct SkelvaneParameters
{
    var float Values[50];
};

/** State entries: 0 x, 1 vx, 2 y, 3 vy, then unused up to the library's capacity of 100. */
struct SkelvaneVector
{
    var float Values[100];
};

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

/** Chooses the model (1: projectile) and its parameters (all 50 read); starts a fresh trace
 *  file op1.txt in the game's working directory. */
dllimport final function selectRHS(int ModelCode, int EquationCount, out SkelvaneParameters Parameters);

/** Loads the initial state (the first 20 entries read), tolerances 10^Power (-6 gives 1e-6),
 *  time 0. Returns 1, or 0 when the DLL is not bound. */
dllimport final function int initSimDouble(int EquationCount, int Power, out SkelvaneVector InitialValues);

/** Overwrites state entries 0..Count-1 (at most 100 read). */
dllimport final function setRKF_ICs(int Count, out SkelvaneVector Values);

/** Integrates DeltaTime seconds from the time reached. Returns the integrator flag: see the
 *  flag table above for what to do next. */
dllimport final function int advanceSimDouble(float DeltaTime);

/** Reads the time and the first EquationCount state entries back (at most 100 written). */
dllimport final function getSimStateDouble(out float Time, out SkelvaneVector StateValues);

/** Sets the flag for the next advance: 1 restarts from the current state, -1 in single steps,
 *  and -2 stays in single steps (see the limits above). */
dllimport final function setSolverFlag(int Flag);

/** Replaces all 50 parameters; the next evaluation uses them. */
dllimport final function updateParams(out SkelvaneParameters Parameters);

/** Appends the state and its derivatives to op1.txt. */
dllimport final function dump_u_dudt();

/** The single-precision driver on arrays of the caller's own; reads and writes N entries of Y
 *  and YP, however large N is. Call IntegrateSingle instead. */
dllimport final function int r4_rkf45(int N, out SkelvaneVector Y, out SkelvaneVector YP, out float Time,
    float TargetTime, out float RelErr, float AbsErr, int Flag);

/** Single-precision machine epsilon, 2^-23. */
dllimport final function float calcEpsilon();

/*
 * Simulations by handle. Sim is a handle from createSimulation; the default simulation, which
 * the exports above fly, is handle 1 and is never destroyed.
 */

/** A new simulation as a freshly loaded library has it (no model selected, no trace file):
 *  its handle, or 0 when none can be had (1024 live, or the DLL is not bound). */
dllimport final function int createSimulation();

/** 1 when Sim was live and is now gone, else 0. A destroyed handle never becomes live again. */
dllimport final function int destroySimulation(int Sim);

/** Destroys every simulation but the default one; answers how many. Call it from
 *  GameInfo.InitGame, before any actor makes its own. */
dllimport final function int destroyAllSimulations();

/** Traced != 0 turns Sim's trace file "op1-<handle>.txt" on, 0 off; 1 when done, 0 for a
 *  handle that is not live or the default simulation. */
dllimport final function int simSetTrace(int Sim, int Traced);

/** selectRHS on Sim. */
dllimport final function simSelectRHS(int Sim, int ModelCode, int EquationCount, out SkelvaneParameters Parameters);

/** initSimDouble on Sim: 1 when done, 0 for a handle that is not live or an unbound DLL. */
dllimport final function int simInitSimDouble(int Sim, int EquationCount, int Power, out SkelvaneVector InitialValues);

/** setRKF_ICs on Sim. */
dllimport final function simSetRKF_ICs(int Sim, int Count, out SkelvaneVector Values);

/** advanceSimDouble on Sim; 8 for a handle that is not live. */
dllimport final function int simAdvanceSimDouble(int Sim, float DeltaTime);

/** getSimStateDouble on Sim. */
dllimport final function simGetSimStateDouble(int Sim, out float Time, out SkelvaneVector StateValues);

/** setSolverFlag on Sim. */
dllimport final function simSetSolverFlag(int Sim, int Flag);

/** updateParams on Sim. */
dllimport final function simUpdateParams(int Sim, out SkelvaneParameters Parameters);

/** dump_u_dudt on Sim (writes only while its trace is on). */
dllimport final function simDump_u_dudt(int Sim);

/** r4_rkf45 with Sim's own saved state and model; reads and writes N entries of Y and YP,
 *  however large N is. Call simIntegrateSingle instead. */
dllimport final function int simR4_rkf45(int Sim, int N, out SkelvaneVector Y, out SkelvaneVector YP, out float Time,
    float TargetTime, out float RelErr, float AbsErr, int Flag);

/** One game frame of Sim in one call: advances it by DeltaTime, answering 3, 4, 7 and -2 itself
 *  as the host loop above does (at most 8 advances), then reads the time and the state back as
 *  getSimStateDouble does (at most 100 entries written). Returns the frame's last flag: 5, 6 and
 *  8 need the script as the flag table says; every other value means the flight goes on and the
 *  next frame advances from the time reached (2: the frame's end was reached; -2 or 4: the float
 *  time reached it, or the bound left the frame short; 3 or 7: the bound left it short). A flight
 *  started with setSolverFlag(-1) stays in single steps. 8, with Time and StateValues untouched,
 *  for a handle that is not live. */
dllimport final function int simFlyFrame(int Sim, float DeltaTime, out float Time, out SkelvaneVector StateValues);

/**
 * r4_rkf45 for scripts: integrates Y (with its derivative YP) from Time to TargetTime with the
 * single-precision model (selectRHS(1, ...) first; its drag parameter is the lumped
 * c = 0.5 rho Cd pi r^2). Flag 1 starts, 2 continues (-1 and -2 in single steps); returns the
 * flag, as in the flag table above. Time is the flight's own time, from 0 for each shot (see the
 * limits above). An N larger than the arrays answers 8 without calling the library, which would
 * read and write N entries of Y and YP.
 */
final function int IntegrateSingle(int N, out SkelvaneVector Y, out SkelvaneVector YP, out float Time,
    float TargetTime, out float RelErr, float AbsErr, int Flag)
{
    if (N > ArrayCount(Y.Values) || N > ArrayCount(YP.Values))
        return 8;
    return r4_rkf45(N, Y, YP, Time, TargetTime, RelErr, AbsErr, Flag);
}

/** IntegrateSingle on the simulation Sim, with its own saved state and model
 *  (simSelectRHS(Sim, 1, ...) first). */
final function int simIntegrateSingle(int Sim, int N, out SkelvaneVector Y, out SkelvaneVector YP, out float Time,
    float TargetTime, out float RelErr, float AbsErr, int Flag)
{
    if (N > ArrayCount(Y.Values) || N > ArrayCount(YP.Values))
        return 8;
    return simR4_rkf45(Sim, N, Y, YP, Time, TargetTime, RelErr, AbsErr, Flag);
}

defaultproperties
{
}
