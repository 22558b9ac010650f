/**
 * A projectile flown by Skelvane: a 2 kg ball of radius 0.1 m in air, launched at 30 m/s and
 * 45 degrees from where it is placed (or spawned), moving in the X-Z plane at 50 Unreal units to
 * the metre, once per frame, until it is back at launch height. A sprite shows it in the editor
 * and in play.
 *
 * Skelvane.dll holds one simulation per game process, shared by every script and kept across
 * levels and play-in-editor sessions while the DLL stays loaded. So one of these actors flies at
 * a time: one that begins play while another owns the simulation logs a warning and stays put.
 *
 * Every frame answers the library's flags as the flag table in SkelvaneBinding.uc (the same as
 * skelvane.h's) says, in the same order as the project's own C++ hosts: at most
 * MAX_ADVANCES_PER_FRAME calls per frame, so no answer can keep the game in one frame.
 */
class SkelvaneFlightExample extends Actor
    placeable;

const MAX_ADVANCES_PER_FRAME = 8;

/** Fly with the single-precision driver on this actor's own arrays (IntegrateSingle) instead of
 *  the library's double-precision simulation. */
var() bool bSinglePrecision;
var() float UnitsPerMetre;

var SkelvaneBinding Solver;
var bool bOwnsSimulation;
var bool bRestarted;      // a 6 or 8 was answered with a restart that has not yet paid off
var vector LaunchPoint;
var float SimTime;        // the time the library reached at the end of the last frame
var SkelvaneBinding.SkelvaneVector Motion, Rates;  // x, vx, y, vy and, single precision, their rates
var float RelErr;         // single precision: the relative tolerance, which the driver may raise
var int Request;          // single precision: the flag of the next call

event PostBeginPlay()
{
    local SkelvaneFlightExample Other;
    local SkelvaneBinding.SkelvaneParameters Params;

    super.PostBeginPlay();
    Disable('Tick');
    foreach DynamicActors(class'SkelvaneFlightExample', Other)
    {
        if (Other != self && Other.bOwnsSimulation)
        {
            `warn(self $ " stays put: " $ Other $ " owns the one Skelvane simulation of this game process");
            return;
        }
    }

    Solver = new class'SkelvaneBinding';
    LaunchPoint = Location;
    Params.Values[0] = 2.0;     // mass, kg
    Params.Values[1] = -9.81;   // gravity along +y, m/s^2
    if (bSinglePrecision)
    {
        Params.Values[2] = 0.5 * 1.225 * 0.47 * Pi * 0.1 * 0.1;  // lumped drag c = rho Cd pi r^2 / 2
    }
    else
    {
        Params.Values[2] = 0.47;    // drag coefficient of a sphere
        Params.Values[3] = 1.225;   // air density, kg/m^3
        Params.Values[4] = 0.1;     // radius, m
    }
    Solver.selectRHS(1, 4, Params);

    Motion.Values[1] = 21.2132;  // vx = 30 cos 45, m/s
    Motion.Values[3] = 21.2132;  // vy = 30 sin 45, m/s
    // 1 exactly when the DLL is bound: an unbound DLLBind call does nothing and returns 0.
    if (Solver.initSimDouble(4, -6, Motion) != 1)
    {
        `warn(self $ " stays put: Skelvane.dll is not bound; put the 32-bit Skelvane.dll into Binaries/Win32/UserCode");
        return;
    }
    // Every flight runs on its own time from 0, never the game's clock: late in a session the
    // single-precision driver would take one Euler step per call (the limits in
    // SkelvaneBinding.uc).
    SimTime = 0.0;
    RelErr = 0.000001;
    Request = 1;
    bOwnsSimulation = true;
    Enable('Tick');
}

event Tick(float DeltaTime)
{
    local int Flag;
    local vector Offset;

    super.Tick(DeltaTime);
    if (DeltaTime <= 0.0)
        return;

    if (bSinglePrecision)
        Flag = FlySingleFrame(DeltaTime);
    else
        Flag = FlyFrame(DeltaTime);

    if (Flag == 2)
        bRestarted = false;
    else if (Flag == 5 || Flag == 6 || Flag == 8)
        AnswerStop(Flag);

    if (!bSinglePrecision)
        Solver.getSimStateDouble(SimTime, Motion);
    Offset.X = Motion.Values[0] * UnitsPerMetre;
    Offset.Z = Motion.Values[2] * UnitsPerMetre;
    SetLocation(LaunchPoint + Offset);
    if (Motion.Values[2] < 0.0 && Motion.Values[3] < 0.0)
        StopFlying();  // back at launch height
}

/** One frame of the library's simulation; returns the last flag. 3 and 7 integrated nothing, so
 *  the same DeltaTime is asked for again; 4 and -2 integrated part of it, so the rest is. */
function int FlyFrame(float DeltaTime)
{
    local int Flag, Advances;
    local float FrameEnd, Interval, Time;

    FrameEnd = SimTime + DeltaTime;
    Interval = DeltaTime;
    for (Advances = 0; Advances < MAX_ADVANCES_PER_FRAME; Advances++)
    {
        Flag = Solver.advanceSimDouble(Interval);
        if (Flag == 4 || Flag == -2)
        {
            Solver.getSimStateDouble(Time, Motion);
            Interval = FrameEnd - Time;
            if (Interval <= 0.0)
                return 2;
        }
        else if (Flag != 3 && Flag != 7)
        {
            return Flag;  // 2: the frame is done; 5, 6 and 8 end it
        }
    }
    return Flag;  // the bound cut the frame short; the next frame goes on from the time reached
}

/** One frame of the single-precision driver on Motion and Rates, towards SimTime + DeltaTime;
 *  returns the last flag. After 3, 4 and 7 the driver is called again with 2, same target. */
function int FlySingleFrame(float DeltaTime)
{
    local int Flag, Advances;
    local float Target;

    Target = SimTime + DeltaTime;
    for (Advances = 0; Advances < MAX_ADVANCES_PER_FRAME; Advances++)
    {
        Flag = Solver.IntegrateSingle(4, Motion, Rates, SimTime, Target, RelErr, 0.000001, Request);
        switch (Flag)
        {
            case 2:
                Request = 2;
                return Flag;
            case -2:
                Request = -2;
                break;
            case 3:
            case 4:
            case 7:
                Request = 2;
                break;
            default:
                return Flag;  // 5, 6 and 8 end the frame
        }
    }
    return Flag;
}

/** 5, 6 and 8, as the flag table says. A 6 or an 8 (this actor's own calls are valid, so an 8
 *  means the flag stored is not allowed) is answered with a restart from the current state;
 *  one that comes back before a frame completes needs initSimDouble and parameters the model
 *  can work with, which this example does not guess. A 5 needs a non-zero absolute tolerance,
 *  which this example always has, so something else changed the simulation. */
function AnswerStop(int Flag)
{
    if (Flag != 5 && !bRestarted)
    {
        bRestarted = true;
        if (bSinglePrecision)
            Request = 1;
        else
            Solver.setSolverFlag(1);
        return;
    }
    `warn(self $ " stops: Skelvane answered " $ Flag $ "; see the flag table in SkelvaneBinding.uc");
    StopFlying();
}

function StopFlying()
{
    bOwnsSimulation = false;
    Disable('Tick');
}

event Destroyed()
{
    bOwnsSimulation = false;
    super.Destroyed();
}

defaultproperties
{
    UnitsPerMetre=50.0
    bHidden=false

    Begin Object Class=SpriteComponent Name=Sprite
        Sprite=Texture2D'EditorResources.S_Actor'
        HiddenGame=false
    End Object
    Components.Add(Sprite)
}
