#pragma once
// The display object: a node of the tree that every screen is drawn from.
//
// Each node keeps its children in a map ordered by depth. A parent's map holds
// the only shared pointer to a child; code that creates an object hands it to
// AddChild (or builds it in place with Add<T>) and afterwards keeps only the
// depth, looking the object up again with Child when it wants to talk to it.
// Per frame the roots run MoveTree (children from the highest depth down, so
// the topmost object sees the input first) and DrawTree (children from the
// lowest depth up, so a higher depth lies on top).
#include <map>
#include <memory>
#include <utility>

class CDisplayObject {
public:
    // x, y: position relative to the parent; scaleX: x scale term added to the
    // parent's absolute x scale; angle in radians; graph: image handle; width,
    // height: corner or pivot for DrawKind 2 and 3; turn: mirror flag; tag:
    // group for ShowTag/HideTag (an object with a non-zero tag starts inactive).
    explicit CDisplayObject(double x = 0.0, double y = 0.0, double scaleX = 1.0, double angle = 0.0,
                            int graph = 0, int width = 0, int height = 0, int turn = 0, int tag = 0);
    CDisplayObject(const CDisplayObject&) = delete;
    CDisplayObject& operator=(const CDisplayObject&) = delete;

    // The eight operations every display class has, in this order.
    virtual int Move();
    virtual int Draw();
    virtual ~CDisplayObject();
    virtual int Show();
    virtual int Hide();
    virtual int Reserved0(int a, int b, int c, int d);
    // The command channel: each class gives its own meaning to the command
    // numbers; by convention 1 means close (animate, then set Removed).
    virtual int Message(int command, int value1, int value2);
    virtual int Reserved1(int a, int b, int c, int d);

    // Inserts child under depth and returns depth. The child's absolute values
    // are computed at once. A depth that is already taken keeps its object and
    // the new one is dropped (destroyed unless the caller still holds it).
    // A null child returns -1.
    int AddChild(std::shared_ptr<CDisplayObject> child, int depth);
    // Builds a T in place under depth. Returns the new object, or nullptr when
    // the depth was taken (the new object is then destroyed).
    template <class T, class... Args>
    T* Add(int depth, Args&&... args) {
        auto obj = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = obj.get();
        if (ExistChild(depth)) return nullptr;
        AddChild(std::move(obj), depth);
        return raw;
    }
    // Puts child under depth whatever is there: an object already at depth is
    // flagged Removed and taken out of the map at once. Returns depth (-1 for
    // a null child).
    int ReplaceChild(std::shared_ptr<CDisplayObject> child, int depth);

    // The child at depth. A missing child is reported as an internal error and
    // the object itself is returned, so the caller's next call lands here.
    CDisplayObject& Child(int depth);
    // The child at depth, or nullptr; reports nothing.
    CDisplayObject* FindChild(int depth) const;
    // true when depth is taken. depth must be below 100000.
    bool ExistChild(int depth) const;
    // Flags the child at depth Removed; it is erased at this object's next
    // MoveTree. A missing child only writes a log line. 0, or -1 if missing.
    int RemoveChild(int depth);

    // Per-frame traversals.
    int MoveTree();
    int DrawTree();

    // Recursive over the whole subtree, inactive parts included: every object
    // whose Tag equals tag gets Show (Hide); a 0 result makes it active
    // (inactive), any other result leaves Active as it was.
    int ShowTag(int tag);
    int HideTag(int tag);

    // Recomputes the absolute values from the parent (a root keeps its own).
    void UpdateAbsolute();

    double X, Y;
    double Angle;
    double ScaleX;
    double ScaleY;
    int StartX, StartY;
    int Width, Height;
    int Alpha;
    int BlendMode;
    int Turn;
    int Trans;
    int Graph;
    int BrightR, BrightG, BrightB;
    int DrawKind;
    double AbsX, AbsY;
    double AbsAngle;
    double AbsScaleX, AbsScaleY;
    int AbsAlpha;
    int AbsTurn;
    int Id;
    int State;
    bool Active;
    bool Removed;
    int Tag;
    int Frame;
    std::map<int, std::shared_ptr<CDisplayObject>> Children;
    CDisplayObject* Parent;
};

// Stands at depth 0 of every scene root: a command sent to depth 0, the
// handle that stands for "no object", is reported instead of reaching a view.
class ODummy : public CDisplayObject {
public:
    using CDisplayObject::CDisplayObject;
    int Message(int command, int value1, int value2) override;
};
