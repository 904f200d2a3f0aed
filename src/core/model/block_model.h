// The block model: block types of the library (MRefObject), placed blocks
// (MObject), wires (MLogCon) and their drawn segments (MGraCon), and the two
// owners of the lists, Library and Diagram. Blocks and wires refer to each
// other by number only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/model/subsystem.h"
#include "core/platform/short_string.h"

namespace tavo {

struct TParamRec {
    float Value = 0.0f;
    ShortString Name;
};

struct TPortRec {
    std::int16_t DX = 0;
    std::int16_t DY = 0;
    std::int16_t Tag = 0;  // carried by the files, never interpreted
};

// One straight segment of a wire's path.
struct MGraCon {
    std::int16_t X1 = 0;
    std::int16_t Y1 = 0;
    std::int16_t X2 = 0;
    std::int16_t Y2 = 0;

    bool isHorizontal() const { return Y1 == Y2; }
    bool isVertical() const { return X1 == X2; }
};

// The counts and arrays a block shares with its type. A count is always the
// size of its array, so no count can disagree with what is there.
class BlockArrays {
public:
    std::int16_t InCount() const { return static_cast<std::int16_t>(Inputs.size()); }
    std::int16_t OutCount() const { return static_cast<std::int16_t>(Outputs.size()); }
    std::int16_t ParCount() const { return static_cast<std::int16_t>(Params.size()); }

    // Drops the arrays, then makes the parameter array (Value 0.0, Name
    // "noname"), the inputs and the outputs (all 0). A negative count, or an
    // array whose memory cannot be had, leaves that array empty.
    void AllocArrays(int inCount, int outCount, int parCount);

    std::int16_t EngineInfo = 0;
    std::vector<TParamRec> Params;
    std::vector<TPortRec> Inputs;
    std::vector<TPortRec> Outputs;
};

// A block type of the object library.
class MRefObject : public BlockArrays {
public:
    std::int16_t Group = 0;
    std::int16_t Number = 0;
    ShortString Name;
    ShortString BitmapFile;
};

class Diagram;

// Result of NearestFreeInput / NearestFreeOutput: Port 0 means none found.
struct PortHit {
    std::int16_t Port = 0;
    std::int16_t DX = 0;
    std::int16_t DY = 0;
};

// A block placed on the worksheet.
class MObject : public BlockArrays {
public:
    std::int16_t Number = 0;
    std::int16_t RefNumber = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    ShortString Name;
    // What a Teilsystem block holds; empty for every other block.
    SubsystemInside Inside;

    // Port and parameter numbers count from 1; numbers out of range are
    // ignored. SetInput and SetOutput leave Tag alone.
    void SetInput(int i, std::int16_t dx, std::int16_t dy);
    void SetOutput(int i, std::int16_t dx, std::int16_t dy);
    void SetParam(int i, float value, const ShortString& name);

    // The free input (output) nearest to (x, y), relative to the block's
    // top-left corner, closer than 100 pixels; ties go to the lower number.
    PortHit NearestFreeInput(const Diagram& diagram, int x, int y) const;
    PortHit NearestFreeOutput(const Diagram& diagram, int x, int y) const;
};

// A wire from an output (FromObject, FromPort) to an input (ToObject,
// ToPort), ports counted from 1, drawn as Segments in path order.
class MLogCon {
public:
    std::int16_t Number = 0;
    std::int16_t FromObject = 0;
    std::int16_t FromPort = 0;
    std::int16_t ToObject = 0;
    std::int16_t ToPort = 0;
    std::vector<MGraCon> Segments;

    void AddSegment(const MGraCon& segment) { Segments.push_back(segment); }
};

// RefObjectList: the types of the library loaded last, in file order.
class Library {
public:
    // Appends a new type numbered last + 1 (0 in an empty list). Returns
    // nullptr when that number would leave 16 bits.
    MRefObject* NewRefObject();
    // Appends a type with the number a library file gives it, whatever the
    // numbers before it; nullptr once the list holds 32768 types.
    MRefObject* AddRefObject(std::int16_t number);
    void DeleteRefObject(const MRefObject* type);
    void ClearRefObjects();

    MRefObject* FindRefObject(int number);
    const MRefObject* FindRefObject(int number) const;

    const std::vector<std::unique_ptr<MRefObject>>& RefObjectList() const { return types_; }

private:
    std::vector<std::unique_ptr<MRefObject>> types_;
};

// ObjectList and ConnectionList: the open diagram. Lookups by number go
// through an index that the list operations keep: each element enters it at
// the first lookup after it was appended, so the numbers a reader or the
// editor sets right after NewObject / NewConnection count; deleting or
// clearing drops it, to be built anew at the next lookup. Code that changes a listed block's Number, or a
// listed wire's FromObject, FromPort, ToObject or ToPort, after that calls
// Reindex().
class Diagram {
public:
    // Appends a new block numbered last + 1 (1 in an empty list); nullptr when
    // that number would leave 16 bits.
    MObject* NewObject();
    // Takes the block out of ObjectList and destroys it; wires are not
    // touched (call DeleteConnectionsOf first).
    void DeleteObject(const MObject* block);

    // Appends a new wire numbered last + 1 (0 in an empty list); nullptr when
    // that number would leave 16 bits.
    MLogCon* NewConnection();
    void DeleteConnection(const MLogCon* wire);

    MObject* FindObject(int number);
    const MObject* FindObject(int number) const;
    int ObjectCount() const { return static_cast<int>(objects_.size()); }

    MLogCon* FindConnection(int fromObject, int toObject);
    MLogCon* FindConnectionFrom(int object, int port);
    MLogCon* FindConnectionTo(int object, int port);
    const MLogCon* FindConnectionFrom(int object, int port) const;
    const MLogCon* FindConnectionTo(int object, int port) const;

    // Destroys every wire that starts or ends at block `number`.
    void DeleteConnectionsOf(int number);
    // Destroys all wires, then all blocks.
    void ClearDiagram();
    // Moves every block and every segment point by (dx, dy). Refused (false,
    // nothing moved) when any coordinate would leave the 16-bit range.
    bool MoveAll(int dx, int dy);
    // Makes every wire path horizontal and vertical segments only and merges
    // segments that continue each other.
    void NormalizeWires();

    // Taking an element out and putting it back where it was, number and all:
    // what undoing a step needs. An index past the end appends (insert) or
    // gives nullptr (take).
    std::unique_ptr<MObject> TakeObject(std::size_t index);
    void InsertObject(std::size_t index, std::unique_ptr<MObject> block);
    std::unique_ptr<MLogCon> TakeConnection(std::size_t index);
    void InsertConnection(std::size_t index, std::unique_ptr<MLogCon> wire);

    const std::vector<std::unique_ptr<MObject>>& ObjectList() const { return objects_; }
    const std::vector<std::unique_ptr<MLogCon>>& ConnectionList() const { return wires_; }

    // Builds the index anew from the lists.
    void Reindex() const;

private:
    // The first element in list order for each key, like the walk of the
    // lists the index stands for.
    struct Index {
        std::unordered_map<std::int16_t, MObject*> objects;
        std::unordered_map<std::int32_t, MLogCon*> from;  // (block, port) of the wire's start
        std::unordered_map<std::int32_t, MLogCon*> to;    // (block, port) of its end
        std::size_t objectsIndexed = 0;
        std::size_t wiresIndexed = 0;
    };
    void indexAppended() const;
    template <typename Map, typename Matches>
    typename Map::mapped_type lookup(Map Index::*map, typename Map::key_type key, Matches matches) const;

    std::vector<std::unique_ptr<MObject>> objects_;
    std::vector<std::unique_ptr<MLogCon>> wires_;
    mutable Index index_;
};

// What the worksheet does with a dropped palette item: a new block of `type`
// at (x, y) in worksheet coordinates, with the type's name, counts, ports
// (Tag 0) and default parameters. nullptr when no number is left.
MObject* PlaceBlock(Diagram& diagram, const MRefObject& type, std::int16_t x, std::int16_t y);

}  // namespace tavo
