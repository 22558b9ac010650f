/**
 * A projectile flown by Skelvane: a 2 kg ball of radius 0.1 m in air, launched at LaunchSpeed
 * (30 m/s) and LaunchAngle (45 degrees above the horizontal) from where it is placed (or
 * spawned), in the vertical plane of its yaw (the arrow shows it in the editor), at 50 Unreal
 * units to the metre, once per frame, until it is back at launch height. A sprite shows it in
 * the editor and in play.
 *
 * Each actor flies a simulation of its own: it makes one when it begins play, flies it with one
 * simFlyFrame per tick and destroys it when the flight ends or the actor is destroyed. So any
 * number of them fly at once, and none touches the default simulation that other scripts may
 * fly. A game whose levels are left while projectiles fly also calls destroyAllSimulations from
 * its GameInfo's InitGame (see SkelvaneBinding.uc).
 *
 * Every frame answers the library's flags as the flag table in SkelvaneBinding.uc (the same as
 * skelvane.h's) says, in the same order as the project's own C++ hosts: simFlyFrame answers 3, 4,
 * 7 and -2 itself within its bound of advances, so only 5, 6 and 8 come back to the script; the
 * single-precision mode's own loop makes at most MAX_ADVANCES_PER_FRAME calls per frame, so no
 * answer can keep the game in one frame.
 */
class SkelvaneFlightExample extends Actor
    DependsOn(SkelvaneBinding)
    placeable;

const MAX_ADVANCES_PER_FRAME = 8;
const YAW_UNITS_PER_TURN = 65536.0;

/** Fly with the single-precision driver on this actor's own arrays (simIntegrateSingle) instead
 *  of its simulation's double-precision integrator. */
var() bool bSinglePrecision;
var() float UnitsPerMetre;
/** Launch speed, m/s, and angle above the horizontal, degrees; the actor's yaw is the heading. */
var() float LaunchSpeed;
var() float LaunchAngle;
/** Write this flight's trace file, "op1-<handle>.txt", in the game's working directory: one
 *  way to find that directory. Off by default, since a file per shot costs the game time. */
var() bool bTraced;

var SkelvaneBinding Solver;
var int Sim;              // this actor's simulation; 0 while it has none
var bool bRestarted;      // a 6 or 8 was answered with a restart that has not yet paid off
var vector LaunchPoint;
var vector Heading;       // horizontal unit vector of the yaw: the flight's x axis
var float SimTime;        // the flight's time at the end of the last frame
var SkelvaneBinding.SkelvaneVector Motion, Rates;  // x, vx, y, vy and, single precision, their rates
var float RelErr;         // single precision: the relative tolerance, which the driver may raise
var int Request;          // single precision: the flag of the next call

event PostBeginPlay()
{
    local SkelvaneBinding.SkelvaneParameters Params;
    local float HeadingAngle, Elevation;

    super.PostBeginPlay();
    Disable('Tick');

    Solver = new class'SkelvaneBinding';
    // calcEpsilon answers 2^-23 exactly when the DLL is bound: an unbound DLLBind call does
    // nothing and returns 0. It touches no simulation and no file.
    if (Solver.calcEpsilon() == 0.0)
    {
        `warn(self $ " stays put: Skelvane.dll is not bound; put the 32-bit Skelvane.dll into Binaries/Win32/UserCode");
        return;
    }
    Sim = Solver.createSimulation();
    if (Sim == 0)
    {
        `warn(self $ " stays put: all 1024 Skelvane simulations are in use; destroyAllSimulations in GameInfo.InitGame frees those that earlier levels left");
        return;
    }

    LaunchPoint = Location;
    HeadingAngle = 2.0 * Pi * float(Rotation.Yaw) / YAW_UNITS_PER_TURN;
    Heading.X = Cos(HeadingAngle);
    Heading.Y = Sin(HeadingAngle);
    Heading.Z = 0.0;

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
    if (bTraced)
        Solver.simSetTrace(Sim, 1);
    Solver.simSelectRHS(Sim, 1, 4, Params);

    // The simulation's plane: x along Heading, y up.
    Elevation = LaunchAngle * Pi / 180.0;
    Motion.Values[1] = LaunchSpeed * Cos(Elevation);  // vx, m/s
    Motion.Values[3] = LaunchSpeed * Sin(Elevation);  // vy, m/s
    // Every flight runs on its own time from 0, never the game's clock: late in a session the
    // single-precision driver would take one Euler step per call (the limits in
    // SkelvaneBinding.uc). simInitSimDouble sets time 0; the single-precision flight keeps its
    // own SimTime.
    if (!bSinglePrecision && Solver.simInitSimDouble(Sim, 4, -6, Motion) != 1)
    {
        `warn(self $ " stays put: Skelvane refused simulation " $ Sim);
        ReleaseSimulation();
        return;
    }
    SimTime = 0.0;
    RelErr = 0.000001;
    Request = 1;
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
        Flag = Solver.simFlyFrame(Sim, DeltaTime, SimTime, Motion);

    if (Flag == 2)
        bRestarted = false;
    else if (Flag == 5 || Flag == 6 || Flag == 8)
        AnswerStop(Flag);

    Offset = Heading * (Motion.Values[0] * UnitsPerMetre);
    Offset.Z = Motion.Values[2] * UnitsPerMetre;
    SetLocation(LaunchPoint + Offset);
    if (Motion.Values[2] < 0.0 && Motion.Values[3] < 0.0)
        StopFlying();  // back at launch height
}

/** One frame of the single-precision driver on Motion and Rates, towards SimTime + DeltaTime,
 *  with this actor's simulation's saved state; returns the last flag. After 3, 4 and 7 the
 *  driver is called again with 2, same target. */
function int FlySingleFrame(float DeltaTime)
{
    local int Flag, Advances;
    local float Target;

    Target = SimTime + DeltaTime;
    for (Advances = 0; Advances < MAX_ADVANCES_PER_FRAME; Advances++)
    {
        Flag = Solver.simIntegrateSingle(Sim, 4, Motion, Rates, SimTime, Target, RelErr, 0.000001, Request);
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
 *  means the flag stored is not allowed, or another script destroyed this actor's simulation)
 *  is answered with a restart from the current state; one that comes back before a frame
 *  completes needs simInitSimDouble and parameters the model can work with, which this example
 *  does not guess. A 5 needs a non-zero absolute tolerance, which this example always has, so
 *  something else changed the simulation. */
function AnswerStop(int Flag)
{
    if (Flag != 5 && !bRestarted)
    {
        bRestarted = true;
        if (bSinglePrecision)
            Request = 1;
        else
            Solver.simSetSolverFlag(Sim, 1);
        return;
    }
    `warn(self $ " stops: Skelvane answered " $ Flag $ "; see the flag table in SkelvaneBinding.uc");
    StopFlying();
}

function StopFlying()
{
    Disable('Tick');
    ReleaseSimulation();
}

/** Gives this actor's simulation back to the library, once. */
function ReleaseSimulation()
{
    if (Sim != 0)
        Solver.destroySimulation(Sim);
    Sim = 0;
}

event Destroyed()
{
    ReleaseSimulation();
    super.Destroyed();
}

defaultproperties
{
    UnitsPerMetre=50.0
    LaunchSpeed=30.0
    LaunchAngle=45.0
    bHidden=false

    Begin Object Class=SpriteComponent Name=Sprite
        Sprite=Texture2D'EditorResources.S_Actor'
        HiddenGame=false
    End Object
    Components.Add(Sprite)

    Begin Object Class=ArrowComponent Name=Arrow
    End Object
    Components.Add(Arrow)
}
