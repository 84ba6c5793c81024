// The display object tree: construction, children, traversals, default drawing.
#include "display/DisplayObject.h"

#include <cmath>

#include "app/ErrorReport.h"
#include "app/GameApp.h"
#include "platform/Graphics.h"
#include "platform/System.h"

CDisplayObject::CDisplayObject(double x, double y, double scaleX, double angle, int graph, int width,
                               int height, int turn, int tag)
    : X(x), Y(y), Angle(angle), ScaleX(scaleX), ScaleY(0.0),
      StartX(static_cast<int>(x)), StartY(static_cast<int>(y)), Width(width), Height(height),
      Alpha(255), BlendMode(0), Turn(turn), Trans(1), Graph(graph),
      BrightR(-1), BrightG(0), BrightB(0), DrawKind(0),
      AbsX(x), AbsY(y), AbsAngle(0.0), AbsScaleX(1.0), AbsScaleY(1.0), AbsAlpha(255), AbsTurn(0),
      Id(Scenes().ObjectCounter++), State(1), Active(tag == 0), Removed(false), Tag(tag), Frame(0),
      Parent(nullptr) {}

CDisplayObject::~CDisplayObject() {
    // A child kept alive elsewhere (a traversal holds one for the length of a
    // visit) must not point at a parent that is gone.
    for (auto& entry : Children)
        if (entry.second && entry.second->Parent == this) entry.second->Parent = nullptr;
    Children.clear();
}

int CDisplayObject::Move() { return 0; }
int CDisplayObject::Show() { Frame = 0; return 0; }
int CDisplayObject::Hide() { Frame = 0; return 0; }
int CDisplayObject::Reserved0(int, int, int, int) { return 0; }
int CDisplayObject::Message(int, int, int) { return 0; }
int CDisplayObject::Reserved1(int, int, int, int) { return 0; }

CDisplayObject* CDisplayObject::FindChild(int depth) const {
    auto it = Children.find(depth);
    return it == Children.end() ? nullptr : it->second.get();
}

CDisplayObject& CDisplayObject::Child(int depth) {
    if (CDisplayObject* child = FindChild(depth)) return *child;
    ReportFatal("CDisplayObject::Child", 43, "モプシーがオブジェクトの構造を理解していないようです:%d", depth);
    return *this;
}

// Every depth in use is far below the limit.
bool CDisplayObject::ExistChild(int Depth) const {
    VM_ASSERT(Depth<100000);
    return Children.count(Depth) != 0;
}

int CDisplayObject::AddChild(std::shared_ptr<CDisplayObject> child, int depth) {
    if (!child) return -1;
    if (Children.count(depth) != 0) return depth;  // taken: the new object is dropped
    child->Parent = this;
    child->UpdateAbsolute();
    Children.emplace(depth, std::move(child));
    return depth;
}

int CDisplayObject::ReplaceChild(std::shared_ptr<CDisplayObject> child, int depth) {
    if (!child) return -1;
    auto it = Children.find(depth);
    if (it != Children.end()) {
        std::shared_ptr<CDisplayObject> old = std::move(it->second);
        Children.erase(it);
        if (old) old->Removed = true;
    }
    return AddChild(std::move(child), depth);
}

int CDisplayObject::RemoveChild(int depth) {
    auto it = Children.find(depth);
    if (it == Children.end()) {
        plat::LogPrintf("Warning: Inexist child Removed: %d\n", depth);
        return -1;
    }
    it->second->Removed = true;
    return 0;
}

void CDisplayObject::UpdateAbsolute() {
    if (!Parent) return;
    const CDisplayObject& p = *Parent;
    AbsX = p.AbsX + X;
    AbsY = p.AbsY + Y;
    AbsScaleX = p.AbsScaleX + ScaleX;
    AbsScaleY = p.AbsScaleY + ScaleY;
    AbsAngle = p.AbsAngle + Angle;
    AbsAlpha = static_cast<int>(static_cast<double>(p.AbsAlpha) * Alpha / 255.0);
    AbsTurn = p.AbsTurn ^ Turn;
}

// The traversals walk the map by key rather than by iterator: a child's Move
// may add or remove siblings, or run a modal loop that moves this very tree
// again, and every step looks its position up afresh. The visited child is
// held by a shared pointer for the length of its visit, and is erased only if
// its depth still holds it afterwards.
int CDisplayObject::MoveTree() {
    Move();
    UpdateAbsolute();
    if (Children.empty()) return 0;
    auto it = std::prev(Children.end());
    for (;;) {
        const int depth = it->first;
        std::shared_ptr<CDisplayObject> child = it->second;
        if (child && child->Active) child->MoveTree();
        if (!child || child->Removed) {
            auto at = Children.find(depth);
            if (at != Children.end() && at->second == child) Children.erase(at);
        }
        it = Children.lower_bound(depth);  // first depth >= the one just visited
        if (it == Children.begin()) break;
        --it;
    }
    return 0;
}

int CDisplayObject::DrawTree() {
    Draw();
    for (auto it = Children.begin(); it != Children.end();) {
        const int depth = it->first;
        std::shared_ptr<CDisplayObject> child = it->second;
        if (child && child->Active) child->DrawTree();
        it = Children.upper_bound(depth);
    }
    return 0;
}

namespace {

// Visits obj and its whole subtree, inactive parts included, in depth order.
template <class Fn>
void ForSubtree(CDisplayObject& obj, Fn&& fn) {
    fn(obj);
    for (auto it = obj.Children.begin(); it != obj.Children.end();) {
        const int depth = it->first;
        std::shared_ptr<CDisplayObject> child = it->second;
        if (child) ForSubtree(*child, fn);
        it = obj.Children.upper_bound(depth);
    }
}

}  // namespace

int CDisplayObject::ShowTag(int tag) {
    ForSubtree(*this, [tag](CDisplayObject& o) {
        if (o.Tag == tag && o.Show() == 0) o.Active = true;
    });
    return 0;
}

int CDisplayObject::HideTag(int tag) {
    ForSubtree(*this, [tag](CDisplayObject& o) {
        if (o.Tag == tag && o.Hide() == 0) o.Active = false;
    });
    return 0;
}

int CDisplayObject::Draw() {
    const bool blend = BlendMode != 0;
    const bool tint = BrightR != -1;
    if (blend) plat::SetDrawBlendMode(BlendMode, AbsAlpha);
    if (tint) plat::SetDrawBright(BrightR, BrightG, BrightB);

    const bool trans = Trans != 0;
    const bool turn = AbsTurn != 0;
    const int ix = static_cast<int>(AbsX);
    const int iy = static_cast<int>(AbsY);
    switch (DrawKind) {
    case 0:
        plat::DrawRotaGraph(ix, iy, AbsScaleX, AbsAngle, Graph, trans, turn);
        break;
    case 1: {
        int w = 0, h = 0;
        if (plat::GetGraphSize(Graph, &w, &h) != 0) break;
        const double hw = w / 2.0 * AbsScaleX;
        const double hh = h / 2.0 * AbsScaleY;
        const double c = std::cos(AbsAngle), s = std::sin(AbsAngle);
        // Corners of the image around its centre: top-left, top-right,
        // bottom-right, bottom-left; a mirrored image swaps left and right.
        const double l = turn ? hw : -hw;
        const double r = -l;
        const double cx[4] = {l, r, r, l};
        const double cy[4] = {-hh, -hh, hh, hh};
        float px[4], py[4];
        for (int i = 0; i < 4; ++i) {
            px[i] = static_cast<float>(ix + cx[i] * c - cy[i] * s);
            py[i] = static_cast<float>(iy + cx[i] * s + cy[i] * c);
        }
        plat::DrawModiGraphF(px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], Graph, trans);
        break;
    }
    case 2:
        plat::DrawExtendGraph(ix, iy, Width, Height, Graph, trans);
        break;
    case 3:
        plat::DrawRotaGraph2(ix, iy, Width, Height, AbsScaleX, AbsAngle, Graph, trans, turn);
        break;
    case 4:
        plat::DrawRotaGraphF(static_cast<float>(AbsX), static_cast<float>(AbsY), AbsScaleX, AbsAngle,
                             Graph, trans, turn);
        break;
    default:
        break;
    }

    if (tint) plat::SetDrawBright(255, 255, 255);
    if (blend) plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

int ODummy::Message(int, int, int) {
    return WarnBox("不正なCDisplayObject::Childへのアクセスです\n製作者にご連絡下さい。");
}
