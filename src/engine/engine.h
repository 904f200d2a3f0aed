// The engine behind kalkul.h: holds the blocks and wires of one diagram,
// orders them, advances the whole diagram sweep by sweep (stepped or in its own
// real-time thread) and talks to the I/O driver.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/aligned_vector.h"
#include "engine/block_types.h"
#include "engine/driver_link.h"
#include "engine/noise_generator.h"
#include "engine/ops.h"
#include "engine/pi_mutex.h"
#include "engine/sample_queue.h"

namespace tavo {

// How well the real-time thread kept its deadlines.
struct RealTimeStats {
    int64_t sweeps = 0;
    double maxLateness = 0;           // s, start of a sweep's computation after its deadline
    double sumLateness = 0;           // s
    int64_t overruns = 0;             // sweeps that started more than one step late
    double maxSweepTime = 0;          // s, the longest computation of one sweep
    int64_t maxSweepEvaluations = 0;  // the most op-list evaluations one sweep took
    bool fifo = false;                // the thread ran under SCHED_FIFO
    bool locked = false;              // the process memory was locked
    // Sweeps by lateness in whole microseconds; the last bin holds the rest.
    static constexpr int kBins = 20000;
    std::array<uint32_t, kBins + 1> latenessUs{};
    // The lateness (s) that the fraction q of the sweeps did not exceed, to
    // the microsecond (the largest lateness for sweeps beyond the bins).
    double latenessQuantile(double q) const;
};

class Engine {
public:
    static constexpr int kMaxBlocks = 32767;
    // Enough for the slowest update cycle (2 s) at the smallest real-time step
    // (0.01 s) ten times over.
    static constexpr std::size_t kSampleQueueCapacity = 2048;
    // Integration substeps per sweep are chosen so that the fastest time constant
    // spans at least two of them; beyond this many the step is simply too large.
    static constexpr int kMaxSubsteps = 1000;
    // A dead time may hold at most this many sweeps.
    static constexpr int64_t kMaxDeadTimeSweeps = int64_t{1} << 22;
    // Source edges between two sweeps at which the interval is split; further
    // ones (a square wave far faster than the sweeps) act at the next split or sweep.
    static constexpr int kMaxEdgesPerSweep = 64;
    // Switching instants located within one sweep; beyond them (a relay that
    // chatters) blocks switch where the steps end, which bounds the work.
    static constexpr int kMaxSwitchesPerSweep = 16;
    // Iterations that narrow down one switching instant.
    static constexpr int kMaxLocateIterations = 60;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool init(int blockCount);
    bool defineBlock(int index, int typeCode, int inCount, int outCount, int parCount, int engineInfo);
    bool setParam(int index, int param, double value);
    bool connect(int srcIndex, int srcOutput, int dstIndex, int dstInput);
    // Called for every block of every sweep, so the test for a sweep boundary
    // is inline. Only the program's thread steps, and only in a stepped run,
    // so this bookkeeping needs no lock.
    void stepBlock(int index) {
        if (static_cast<unsigned>(index) >= stepLimit_) return;
        const int previous = lastStepIndex_;
        lastStepIndex_ = index;
        if (index <= previous) beginSweep();
    }
    // Whole sweeps of a stepped run in one call; the sweeps computed.
    int stepSweeps(int count);
    double readValue(int index, int port);
    void release();
    void start(double step, bool realTime);
    int run(int run);
    bool readSample(int index, float& value);
    double time();
    void setDriver(const char* path);
    void configureDriver();
    bool fault(std::string* text);
    const char* refusal() const { return refusal_.c_str(); }

    // Computes one sweep as the stepped run does at the first EngStepBlock of a sweep.
    void computeSweep();

    int blockCount() const { return static_cast<int>(blocks_.size()); }
    bool isStarted() const { return started_; }
    bool isRunning() const { return thread_.joinable(); }
    int substeps() const { return substeps_; }
    // Called with the block index and the time whenever a switching block
    // changes its branch (tests and benchmarks watch the instants).
    void setSwitchObserver(std::function<void(int block, double t)> observer) { switchObserver_ = std::move(observer); }
    // The evaluation, integration and after-sweep ops of a block in the present plan.
    int opsOf(int index) const;
    // Evaluations of the op lists since the start (the work of the run).
    int64_t evaluations() const { return evaluations_; }
    // Whether the wire into dstInput of dstIndex reads the previous sweep's value.
    bool isCut(int dstIndex, int dstInput) const;
    RealTimeStats realTimeStats();
    // Largest and mean lateness (s) of the real-time sweeps since the start;
    // false before the first.
    bool lateness(double& largest, double& mean);
    // The most op-list evaluations a sweep can take with the present plan:
    // what bounds the real-time thread's work per sweep.
    int64_t evaluationBound() const;

    // What the ops reach through their stage.
    NoiseGenerator& noiseGenerator(int32_t i) { return noise_[static_cast<std::size_t>(i)]; }
    double parameter(int32_t block, int param) const { return blocks_[static_cast<std::size_t>(block)].par[param]; }
    const engine_detail::DeadRing& ring(int32_t i) const { return rings_[static_cast<std::size_t>(i)]; }
    // The delayed value at t seen from `side` (as sources are); present is the
    // input now for a delay shorter than a sweep, else NaN.
    double delayedValue(const engine_detail::DeadRing& ring, double t, int side, double present) const;
    // Those of a batch of dead time ops into v.
    void readDelays(double* v, const engine_detail::OutOp* ops, std::size_t n, double t, int side) const;
    double driverRequest(unsigned code, unsigned channel, int32_t value);

private:
    using OutOp = engine_detail::OutOp;
    using OpList = engine_detail::OpList;
    using PostOp = engine_detail::PostOp;
    using LagOps = engine_detail::LagOps;
    using SecondOps = engine_detail::SecondOps;
    using DeadRing = engine_detail::DeadRing;
    using DomainError = engine_detail::DomainError;

    struct Block {
        const BlockType* type = nullptr;  // nullptr: reserved, never defined
        std::array<double, kMaxParams> par{};
        uint8_t setMask = 0;
        std::array<int32_t, kMaxInputs> src{-1, -1, -1};  // source block * 4 + output
        std::array<bool, kMaxOutputs> outUsed{};
        // Layout, fixed at start.
        int32_t outSlot = 0;
        int32_t stateOff = -1;    // its first state; state k at stateOff + k * stateStride
        int32_t stateStride = 1;  // the blocks of its kind, whose states lie state by state
        int32_t discOff = -1;
        int32_t extra = -1;  // queue, ring or noise generator
        std::array<int32_t, kMaxInputs> cutSlot{0, 0, 0};
        std::array<int32_t, kMaxInputs> cutDisc{-1, -1, -1};
        // Plan, rebuilt when parameters change.
        bool feedthrough = false;
        bool alias = false;  // every output is at outLoc: the block's first state, or a branch's input
        int32_t outLoc = 0;
        int32_t prevOutLoc = 0;  // outLoc of the plan before the last rebuild
        bool prevAlias = false;  // alias of that plan
        std::array<int32_t, kMaxInputs> inLoc{0, 0, 0};
        std::array<bool, kMaxInputs> cut{};
    };

    struct EvalTime {
        double t;      // time of the evaluation
        double pos;    // the same time in sweeps
        int side;      // > 0: sources are seen from the right of t (their edge at t acts), else from the left
        bool natural;  // switching blocks take the branch their inputs ask for (else they keep theirs)
    };

    struct Edge {
        int32_t src;
        int32_t dst;
        int32_t input;
    };

    struct Fault {
        bool set = false;
        std::string text;
    };

    bool refuse(std::string text);
    bool accept();
    bool validIndex(int index) const { return index >= 0 && index < blockCount(); }
    std::string blockLabel(int index) const;

    void beginSweep();
    void stopRealTime();
    void resetAll();
    bool prepareRun(double step);
    void buildPlan();
    void layOutByPlan();
    bool isPassThrough(int i) const;
    void markPassThrough();
    void collectPassThroughWires();
    void findLoops();
    void cutLoops();
    void aliasBranches();
    void placeInputs();
    void orderPassThrough();
    void emitSweepOps();
    void emitPostOps();
    void emitOps(int b);
    void computeSubsteps();
    void computeSweepLocked();
    EvalTime at(double t, int side, bool natural) const;
    void integrate();
    double nextEdge(std::size_t edgeOp, double after);
    void collectEdges(double from, double to);
    bool advance(double t0, double t1, bool lastOfSegment);
    bool rungeKuttaStep(double t0, double t1);
    void batch(OpList& list, bool (*keep)(const engine_detail::OpType&));
    static bool isConsecutive(const OpList& list, uint32_t begin, uint32_t end, engine_detail::OpBatch& b);
    static void splitConsecutive(OpList& list);
    bool evaluate(const OpList& ops, const EvalTime& et);
    bool runOutputs(const OpList& ops, const EvalTime& et);
    void runDerivatives();
    void runPost();
    void planDelays();
    bool delayEdgesWithin(double from, double to) const;
    void collectDelayEdges(double from, double to);
    void markInstantsAt(double t);
    bool ringSees(const DeadRing& ring) const;
    bool choosePiece(const DeadRing& ring, double t, int side) const;
    [[gnu::always_inline]] inline double onPiece(const DeadRing& ring, double t, double d, double present) const;
    double nearEdge(const DeadRing& ring, double t, double d, double present, int64_t jd, int64_t oldest) const;
    bool delayEdgeAt(double t);
    void captureDelayLeft(double t, bool atSwitch);
    bool roomForEdge(const DeadRing& ring) const;
    void recordDelayEdges(double t, bool split);
    bool finishDelayInterval(double t);
    void storeDelaySweep(DeadRing& ring, double u);
    void recordFault(const std::vector<OutOp>& ops);
    void setFault(int block, const char* what, double t);
    void realTimeLoop();

    std::vector<Block> blocks_;
    std::string refusal_;
    std::string driverPath_;

    // Run state; guarded by mutex_ while the real-time thread lives. The
    // mutex lends its holder the waiter's priority, so a program thread that
    // holds it is not held up by ordinary threads while the real-time thread waits.
    PiMutex mutex_;
    bool started_ = false;
    bool realTime_ = false;
    bool planDirty_ = false;
    double step_ = 0;
    int substeps_ = 1;
    int64_t sweep_ = -1;     // last computed sweep
    int64_t computing_ = 0;  // the sweep being computed
    double lastTime_ = 0;
    static constexpr int kNoStepYet = 0x7FFFFFFF;
    int lastStepIndex_ = kNoStepYet;
    unsigned stepLimit_ = 0;  // block count while a stepped run is started, else 0
    Fault fault_;
    DomainError domain_;

    AlignedDoubles v_;              // zero slot, outputs, cut slots, then the stage states (on a line's start)
    AlignedDoubles beforeRebuild_;  // v_ at the last sweep before a plan rebuild
    int32_t stateBase_ = 0;
    int32_t stateCount_ = 0;
    AlignedDoubles x_, dx_, acc_;
    std::vector<int32_t> stateOwner_;
    std::vector<double> disc_;
    std::vector<DeadRing> rings_;
    std::vector<NoiseGenerator> noise_;
    std::vector<SampleQueue> queues_;

    std::vector<OutOp> sweepOps_;  // every output, in evaluation order
    OpList sweepList_;             // the same in batches
    OpList stageOps_;              // the outputs that move between sweeps, as the stages evaluate them now
    // The other of the two forms of stageOps_: all outputs that move between
    // sweeps, or those without the sources that hold their value between
    // edges (which only the start of a stretch between edges has to see).
    OpList otherStageOps_;
    bool allStagesInUse_ = false;  // stageOps_ is the form with every such source
    bool edgesCut_ = false;        // the last search for edges may have left some out
    OpList repeatOps_;             // stageOps_ without sources: a stage at the same time again
    OpList afterStageOps_;         // sweepOps_ without smooth sources, right after the stage at that time
    std::vector<OutOp> edgeOps_;   // the sources (and samplers) whose output jumps or kinks at set instants
    struct KeptEdge {
        double from, next;  // the first edge after `from` is `next`
    };
    std::vector<KeptEdge> keptEdges_;  // per op of edgeOps_
    double earliestEdge_ = NAN;        // the earliest of keptEdges_ after the last search
    double edgesSearchedTo_ = NAN;     // the end of the interval that search was for
    bool hasSwitches_ = false;         // some op switches between branches
    double guard_ = 0;  // largest distance past its branch's end of a switching op at the last evaluation
    int switchesThisSweep_ = 0;
    std::vector<double> segmentEnds_;  // the interval being integrated, split at edges
    // The instants of the interval's edges and the blocks they are of; those
    // on its end (the sweep) apart. Kept only while some dead time watches them.
    std::vector<std::pair<double, int32_t>> edgeInstants_, sweepInstants_;
    bool watchDelays_ = false;           // some dead time's input has edges
    std::vector<int32_t> delayStamp_;    // per block: the last dead time whose inputs' walk passed it
    std::vector<uint64_t> instantMark_;  // per block: instantStamp_ when it has an instant at the time marked last
    uint64_t instantStamp_ = 0;
    std::vector<uint8_t> edgeKinds_;  // per block: 1 edges, 2 switches, 4 changes at sweeps
    AlignedDoubles x0_, dx0_;         // state and slope at the start of a step that may be cut short
    std::function<void(int, double)> switchObserver_;
    int64_t evaluations_ = 0;
    LagOps lag_;
    SecondOps second_;
    std::vector<PostOp> postOps_;

    // Scratch of buildPlan, kept to avoid allocating on every rebuild.
    std::vector<Edge> edges_;                            // wires between pass-through blocks
    std::vector<int32_t> wireStart_;                     // per block: its first wire in wiresBySource_
    std::vector<int32_t> wiresBySource_;                 // indices into edges_, grouped by source block
    std::vector<int32_t> nextFree_;                      // filling wiresBySource_
    std::vector<int32_t> loopId_;                        // per block: its strongly connected component
    std::vector<int32_t> visitOrder_;                    // per block: Tarjan's visiting number
    std::vector<int32_t> lowLink_;                       // per block: Tarjan's low link
    std::vector<uint8_t> onStack_;                       // per block: on Tarjan's stack
    std::vector<int32_t> stack_;                         // Tarjan's stack
    std::vector<std::pair<int32_t, int32_t>> walk_;      // depth-first walk: block, next wire
    std::vector<int32_t> inDegree_;                      // per block: wires not cut that still wait
    std::vector<int32_t> ready_;                         // heap of blocks whose inputs are all placed
    std::vector<int32_t> passThroughOrder_;              // the pass-through blocks in evaluation order
    std::vector<int32_t> levelOfSlot_;                   // per value slot: the level of the op that writes it, plus 1
    std::vector<int64_t> opKey_;                         // per op of sweepOps_: its level, then its type
    std::vector<int32_t> planPosition_;                  // per block: the index of its output op in sweepOps_
    std::vector<const engine_detail::OpType*> opTypes_;  // the op types of the plan, by first appearance
    std::vector<uint32_t> opOrder_;                      // sorting sweepOps_ into batches
    std::vector<int32_t> kindOrder_;                     // the blocks with states, by kind

    DriverLink driver_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    bool memoryLocked_ = false;  // by this engine's real-time run
    RealTimeStats stats_;
};

}  // namespace tavo
