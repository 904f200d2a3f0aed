// The block model's operations: arrays of blocks and types, numbering and
// ownership in the lists, port search, moving and wire normalisation.
#include "core/model/block_model.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace tavo {

namespace {

constexpr int kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();

// A count the files could never have written is treated like memory that
// cannot be had: the array stays empty, and its count with it.
template <typename T>
void allocate(std::vector<T>& array, int count, const T& initial) {
    // A refused count leaves the array as it was, so the caller has to empty it beforehand, as
    // AllocArrays does.
    if (count <= 0 || count > kInt16Max) {
        return;
    }
    try {
        array.assign(static_cast<std::size_t>(count), initial);
    } catch (const std::bad_alloc&) {
        array.clear();
        array.shrink_to_fit();
    }
}

// Numbers follow the last element of the list; nothing is given out past
// what 16 bits hold.
template <typename T>
bool nextNumber(const std::vector<std::unique_ptr<T>>& list, int whenEmpty, std::int16_t& number) {
    // The last element decides, not the largest number. After 1, 2, 3, deleting 2 still gives 4
    // next, while deleting 3 gives 3 again.
    const int next = list.empty() ? whenEmpty : list.back()->Number + 1;
    if (next > kInt16Max) {
        return false;
    }
    number = static_cast<std::int16_t>(next);
    return true;
}

template <typename T>
void eraseElement(std::vector<std::unique_ptr<T>>& list, const T* element) {
    // The match is by address, so elements with equal numbers are not confused. A pointer that is
    // not in the list removes nothing. Erasing destroys the element, and the caller's pointer is
    // dead afterwards.
    auto it =
        std::find_if(list.begin(), list.end(), [element](const std::unique_ptr<T>& p) { return p.get() == element; });
    if (it != list.end()) {
        list.erase(it);
    }
}

template <typename T>
T* findNumber(const std::vector<std::unique_ptr<T>>& list, int number) {
    // The first match wins where numbers repeat, as they can after AddRefObject.
    for (const auto& p : list) {
        if (p->Number == number) {
            return p.get();
        }
    }
    return nullptr;
}

// The click may lie anywhere an int reaches, so the distance is taken in
// unsigned 64 bits: two squares of at most about 2^31 each still fit.
std::uint64_t squaredDistance(int portDX, int portDY, int x, int y) {
    auto square = [](std::int64_t v) {
        const std::uint64_t m = static_cast<std::uint64_t>(v < 0 ? -v : v);
        return m * m;
    };
    return square(static_cast<std::int64_t>(portDY) - y) + square(static_cast<std::int64_t>(portDX) - x);
}

// The lookup tells whether port i (from 1) already carries a wire.
template <typename IsWired>
PortHit nearestFree(const std::vector<TPortRec>& ports, int x, int y, IsWired isWired) {
    // The limit is a squared distance, so a port must be nearer than 100 units: an offset of 60
    // and 80 gives exactly 10000 and misses. The strict comparison below lets the lower port
    // number win a tie. With no free port in reach, the hit is returned as it was constructed.
    std::uint64_t best = 10000;
    PortHit hit;
    for (std::size_t k = 0; k < ports.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        if (isWired(i)) {
            continue;
        }
        const std::uint64_t d = squaredDistance(ports[k].DX, ports[k].DY, x, y);
        if (d < best) {
            best = d;
            hit.Port = static_cast<std::int16_t>(i);
            hit.DX = ports[k].DX;
            hit.DY = ports[k].DY;
        }
    }
    return hit;
}

bool fitsInt16(std::int64_t v) { return v >= kInt16Min && v <= kInt16Max; }

// Halving truncates toward zero; the sum of two 16-bit values fits in int and
// the half of it fits back into 16 bits.
std::int16_t halfway(std::int16_t a, std::int16_t b) {
    return static_cast<std::int16_t>((static_cast<int>(a) + static_cast<int>(b)) / 2);
}

// Pass 1: every diagonal segment is turned horizontal or vertical, its
// neighbours bent to meet it. Zero-length segments stand in for a missing
// neighbour at either end.
void straightenDiagonals(std::vector<MGraCon>& segs) {
    for (std::size_t k = 0; k < segs.size(); ++k) {
        if (segs[k].isHorizontal() || segs[k].isVertical()) {
            continue;
        }
        if (k == 0) {
            const MGraCon start{segs[0].X1, segs[0].Y1, segs[0].X1, segs[0].Y1};
            segs.insert(segs.begin(), start);
            // The diagonal has moved one place up behind the inserted start, so the index follows
            // it. Otherwise the new segment would be treated as the diagonal.
            k = 1;
        }
        if (k + 1 == segs.size()) {
            const MGraCon end{segs[k].X2, segs[k].Y2, segs[k].X2, segs[k].Y2};
            segs.push_back(end);
        }
        // The references are taken only after both insertions, because growing the vector can move
        // its storage and would leave them dangling.
        MGraCon& p = segs[k - 1];
        MGraCon& s = segs[k];
        MGraCon& n = segs[k + 1];
        if (p.isHorizontal() && n.isHorizontal()) {
            // Between two horizontal neighbours the segment turns vertical at its middle X: (0,0)
            // to (10,8) becomes (5,0) to (5,8), and both neighbours are drawn out or cut back to X
            // 5.
            const std::int16_t m = halfway(s.X1, s.X2);
            p.X2 = m;
            s.X1 = m;
            s.X2 = m;
            n.X1 = m;
        } else {
            std::int16_t y = 0;
            // Where one neighbour is horizontal and the other vertical, the segment takes the
            // height of the horizontal one. That neighbour keeps its course, and the vertical one
            // changes its length to meet the segment.
            if (p.isHorizontal() && n.isVertical()) {
                y = p.Y1;
            } else if (p.isVertical() && n.isHorizontal()) {
                y = n.Y2;
            } else {
                // Between two vertical neighbours the segment is levelled at its middle Y: one
                // that ran from Y 0 to Y 8 lies on Y 4, and both neighbours end or begin there.
                y = halfway(s.Y1, s.Y2);
            }
            p.Y2 = y;
            s.Y1 = y;
            s.Y2 = y;
            n.Y1 = y;
        }
        // The loop goes on with N. Only the last rule can leave a diagonal N
        // diagonal, and then N is straightened in its own turn.
    }
}

// Passes 2 and 3: a segment swallows each following one it continues. The
// merged segment keeps its direction and its Y1 (X1), so comparing it with
// its new successor is the same as comparing the original.
template <typename Continues, typename Absorb>
void mergeRuns(std::vector<MGraCon>& segs, Continues continues, Absorb absorb) {
    if (segs.empty()) {
        return;
    }
    // Works in place: out is the last segment kept and j the one being examined. As out stays
    // below j, storing at the next place cannot overwrite a segment still to be read.
    std::size_t out = 0;
    for (std::size_t j = 1; j < segs.size(); ++j) {
        if (continues(segs[out], segs[j])) {
            absorb(segs[out], segs[j]);
        } else {
            segs[++out] = segs[j];
        }
    }
    segs.resize(out + 1);
}

}  // namespace

void BlockArrays::AllocArrays(int inCount, int outCount, int parCount) {
    // All three arrays are emptied before allocating, because allocate leaves an array untouched
    // for a count of 0. A block that had inputs and is set up again without them would otherwise
    // keep the old ones.
    Params.clear();
    Params.shrink_to_fit();
    Inputs.clear();
    Inputs.shrink_to_fit();
    Outputs.clear();
    Outputs.shrink_to_fit();
    allocate(Params, parCount, TParamRec{0.0f, ShortString("noname")});
    allocate(Inputs, inCount, TPortRec{});
    allocate(Outputs, outCount, TPortRec{});
}

void MObject::SetInput(int i, std::int16_t dx, std::int16_t dy) {
    // Ports and parameters count from 1, the arrays from 0. An index outside the range is ignored,
    // so filling an array whose allocation failed does no harm.
    if (i < 1 || i > InCount()) {
        return;
    }
    Inputs[static_cast<std::size_t>(i - 1)].DX = dx;
    Inputs[static_cast<std::size_t>(i - 1)].DY = dy;
}

void MObject::SetOutput(int i, std::int16_t dx, std::int16_t dy) {
    if (i < 1 || i > OutCount()) {
        return;
    }
    Outputs[static_cast<std::size_t>(i - 1)].DX = dx;
    Outputs[static_cast<std::size_t>(i - 1)].DY = dy;
}

void MObject::SetParam(int i, float value, const ShortString& name) {
    if (i < 1 || i > ParCount()) {
        return;
    }
    Params[static_cast<std::size_t>(i - 1)].Value = value;
    Params[static_cast<std::size_t>(i - 1)].Name = name;
}

PortHit MObject::NearestFreeInput(const Diagram& diagram, int x, int y) const {
    // An input is free when no wire ends on it. The block's X and Y are not added, so the point
    // must be given in the same frame as the ports' DX and DY.
    return nearestFree(Inputs, x, y, [&](int i) { return diagram.FindConnectionTo(Number, i) != nullptr; });
}

PortHit MObject::NearestFreeOutput(const Diagram& diagram, int x, int y) const {
    // A single wire leaving an output is enough to make it count as taken.
    return nearestFree(Outputs, x, y, [&](int i) { return diagram.FindConnectionFrom(Number, i) != nullptr; });
}

MRefObject* Library::NewRefObject() {
    std::int16_t number = 0;
    if (!nextNumber(types_, 0, number)) {
        return nullptr;
    }
    auto type = std::make_unique<MRefObject>();
    type->Number = number;
    // The list holds pointers, so when it grows only those move and the address returned here
    // stays good until the type is deleted.
    types_.push_back(std::move(type));
    return types_.back().get();
}

MRefObject* Library::AddRefObject(std::int16_t number) {
    // The number is taken as given, without a search for duplicates. Only the length is limited,
    // to 32768 types, as many as there are numbers from 0 to 32767.
    if (types_.size() > static_cast<std::size_t>(kInt16Max)) {
        return nullptr;
    }
    auto type = std::make_unique<MRefObject>();
    type->Number = number;
    types_.push_back(std::move(type));
    return types_.back().get();
}

void Library::DeleteRefObject(const MRefObject* type) { eraseElement(types_, type); }

void Library::ClearRefObjects() { types_.clear(); }

MRefObject* Library::FindRefObject(int number) { return findNumber(types_, number); }

const MRefObject* Library::FindRefObject(int number) const { return findNumber(types_, number); }

MObject* Diagram::NewObject() {
    std::int16_t number = 0;
    // Blocks count from 1, while types and wires start at 0. When the last block has number 32767
    // the result is null and the list is unchanged.
    if (!nextNumber(objects_, 1, number)) {
        return nullptr;
    }
    auto block = std::make_unique<MObject>();
    block->Number = number;
    objects_.push_back(std::move(block));
    return objects_.back().get();
}

// Wires refer to blocks by number and are not touched here. DeleteConnectionsOf removes them; one
// left behind would attach itself to a later block that receives the same number.
void Diagram::DeleteObject(const MObject* block) { eraseElement(objects_, block); }

MLogCon* Diagram::NewConnection() {
    std::int16_t number = 0;
    if (!nextNumber(wires_, 0, number)) {
        return nullptr;
    }
    auto wire = std::make_unique<MLogCon>();
    wire->Number = number;
    wires_.push_back(std::move(wire));
    return wires_.back().get();
}

void Diagram::DeleteConnection(const MLogCon* wire) { eraseElement(wires_, wire); }

namespace {

template <typename T>
std::unique_ptr<T> takeAt(std::vector<std::unique_ptr<T>>& list, std::size_t index) {
    if (index >= list.size()) return nullptr;
    // Moving the pointer out leaves a null in the list, and lookups such as findNumber dereference
    // each entry, so the place is erased at once. Ownership passes to the caller.
    std::unique_ptr<T> element = std::move(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return element;
}

template <typename T>
void insertAt(std::vector<std::unique_ptr<T>>& list, std::size_t index, std::unique_ptr<T> element) {
    // A null is refused for the same reason: the lookups would dereference it.
    if (!element) return;
    // An index past the end appends.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
}

}  // namespace

// The block leaves with its number, and its wires stay in the diagram. Putting it back at the same
// index with InsertObject also restores the order, which matters because the last block determines
// the next number.
std::unique_ptr<MObject> Diagram::TakeObject(std::size_t index) { return takeAt(objects_, index); }

void Diagram::InsertObject(std::size_t index, std::unique_ptr<MObject> block) {
    insertAt(objects_, index, std::move(block));
}

std::unique_ptr<MLogCon> Diagram::TakeConnection(std::size_t index) { return takeAt(wires_, index); }

void Diagram::InsertConnection(std::size_t index, std::unique_ptr<MLogCon> wire) {
    insertAt(wires_, index, std::move(wire));
}

MObject* Diagram::FindObject(int number) { return findNumber(objects_, number); }

const MObject* Diagram::FindObject(int number) const { return findNumber(objects_, number); }

MLogCon* Diagram::FindConnection(int fromObject, int toObject) {
    // Ports are not compared, so where several wires join the same two blocks in this direction,
    // the first in the list is returned.
    for (const auto& w : wires_) {
        if (w->FromObject == fromObject && w->ToObject == toObject) {
            return w.get();
        }
    }
    return nullptr;
}

const MLogCon* Diagram::FindConnectionFrom(int object, int port) const {
    for (const auto& w : wires_) {
        if (w->FromObject == object && w->FromPort == port) {
            return w.get();
        }
    }
    return nullptr;
}

const MLogCon* Diagram::FindConnectionTo(int object, int port) const {
    for (const auto& w : wires_) {
        if (w->ToObject == object && w->ToPort == port) {
            return w.get();
        }
    }
    return nullptr;
}

MLogCon* Diagram::FindConnectionFrom(int object, int port) {
    // as_const selects the const overload; without it this would call itself without end. Casting
    // the const away again is allowed because the wires are owned through pointers to non-const.
    return const_cast<MLogCon*>(std::as_const(*this).FindConnectionFrom(object, port));
}

MLogCon* Diagram::FindConnectionTo(int object, int port) {
    return const_cast<MLogCon*>(std::as_const(*this).FindConnectionTo(object, port));
}

void Diagram::DeleteConnectionsOf(int number) {
    // Matching by number means this works before or after the block itself is deleted. A wire from
    // the block to itself goes too.
    std::erase_if(wires_, [number](const std::unique_ptr<MLogCon>& w) {
        return w->FromObject == number || w->ToObject == number;
    });
}

void Diagram::ClearDiagram() {
    wires_.clear();
    objects_.clear();
}

bool Diagram::MoveAll(int dx, int dy) {
    // Everything is checked before anything is changed, so a refused move leaves the diagram as it
    // was. The sum is taken in 64 bits because dx can be any int. With dx = 10, an X of 32760
    // would become 32770, and the whole move is refused.
    auto fitsX = [dx](std::int16_t v) { return fitsInt16(static_cast<std::int64_t>(v) + dx); };
    auto fitsY = [dy](std::int16_t v) { return fitsInt16(static_cast<std::int64_t>(v) + dy); };
    for (const auto& b : objects_) {
        if (!fitsX(b->X) || !fitsY(b->Y)) {
            return false;
        }
    }
    for (const auto& w : wires_) {
        for (const MGraCon& s : w->Segments) {
            if (!fitsX(s.X1) || !fitsX(s.X2) || !fitsY(s.Y1) || !fitsY(s.Y2)) {
                return false;
            }
        }
    }
    // The checks above have shown that each sum fits 16 bits, so the plain addition and the
    // narrowing lose nothing.
    auto movedX = [dx](std::int16_t v) { return static_cast<std::int16_t>(v + dx); };
    auto movedY = [dy](std::int16_t v) { return static_cast<std::int16_t>(v + dy); };
    for (const auto& b : objects_) {
        b->X = movedX(b->X);
        b->Y = movedY(b->Y);
    }
    for (const auto& w : wires_) {
        for (MGraCon& s : w->Segments) {
            s.X1 = movedX(s.X1);
            s.X2 = movedX(s.X2);
            s.Y1 = movedY(s.Y1);
            s.Y2 = movedY(s.Y2);
        }
    }
    return true;
}

void Diagram::NormalizeWires() {
    // Straightening has to come first: the merging passes join horizontal to horizontal and
    // vertical to vertical, and a diagonal left in between would break a run.
    for (const auto& w : wires_) {
        straightenDiagonals(w->Segments);
    }
    // Segments (0,5) to (4,5) and (4,5) to (9,5) become (0,5) to (9,5). Only the end is taken
    // over, so a segment that doubles back shortens the line.
    for (const auto& w : wires_) {
        mergeRuns(
            w->Segments,
            [](const MGraCon& a, const MGraCon& b) { return a.isHorizontal() && b.isHorizontal() && a.Y1 == b.Y1; },
            [](MGraCon& a, const MGraCon& b) { a.X2 = b.X2; });
    }
    for (const auto& w : wires_) {
        mergeRuns(
            w->Segments,
            [](const MGraCon& a, const MGraCon& b) { return a.isVertical() && b.isVertical() && a.X1 == b.X1; },
            [](MGraCon& a, const MGraCon& b) { a.Y2 = b.Y2; });
    }
}

MObject* PlaceBlock(Diagram& diagram, const MRefObject& type, std::int16_t x, std::int16_t y) {
    // The diagram owns the block from this point on, and the pointer returned is only a view of
    // it. If no number is left, nothing has been added.
    MObject* block = diagram.NewObject();
    if (block == nullptr) {
        return nullptr;
    }
    block->X = x;
    block->Y = y;
    block->RefNumber = type.Number;
    block->Name = type.Name;
    // The arrays must have their sizes before the loops below, since SetInput, SetOutput and
    // SetParam ignore any index beyond the counts.
    block->AllocArrays(type.InCount(), type.OutCount(), type.ParCount());
    block->EngineInfo = type.EngineInfo;
    for (int i = 1; i <= type.InCount(); ++i) {
        const TPortRec& port = type.Inputs[static_cast<std::size_t>(i - 1)];
        block->SetInput(i, port.DX, port.DY);
    }
    for (int i = 1; i <= type.OutCount(); ++i) {
        const TPortRec& port = type.Outputs[static_cast<std::size_t>(i - 1)];
        block->SetOutput(i, port.DX, port.DY);
    }
    // Values and names are copied into the block's own array, so changing a parameter of the block
    // later leaves the type as it was.
    for (int i = 1; i <= type.ParCount(); ++i) {
        const TParamRec& param = type.Params[static_cast<std::size_t>(i - 1)];
        block->SetParam(i, param.Value, param.Name);
    }
    return block;
}

}  // namespace tavo
