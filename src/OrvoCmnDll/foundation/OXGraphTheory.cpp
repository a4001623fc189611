/*
 * Searches graphs with the help of a valid flag kept on the edges themselves, so graphs that share
 * edges also share the progress of a search. The path search only reads the flags; packing its
 * result into a new graph clears them, which makes the repeated searches end. Splitting into
 * sub-graphs clears them during the walk, while the key-point search ignores them and works on
 * depth numbers. Call ResetGraph before searching consumed edges again.
 */
#include "OrvoCmnDll/foundation/OXGraphTheory.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/Exceptions.h"

namespace GraphTheory {

namespace {

// Size hints of the working maps, for large graphs.
constexpr UINT kNodeMapSize = 1333;
constexpr UINT kScannedMapSize = 2333;
constexpr UINT kArticulMapSize = 3211;

// Adds key with the next order number; false when it is already present.
template <class Map, class Key>
bool AddOnce(Map& map, Key key) {
    if (map.PLookup(key))
        return false;
    // Read before the insertion, so the first key gets 0 and the second 1. Numbers stay unique
    // only while no key is removed; pathMap loses keys and serves for membership alone.
    auto order = static_cast<std::remove_reference_t<decltype(map[key])>>(map.GetCount());
    map[key] = order;
    return true;
}

// The keys of map in the order they were added, as T *.
template <class T, class Map>
std::vector<T*> InOrder(const Map& map) {
    // The map is not relied on for any order, so the stored numbers are sorted. The cast down to T
    // is unchecked: every key must have been added as a T.
    std::vector<std::pair<INT_PTR, T*>> entries;
    map.ForEach([&entries](const auto& key, const auto& order) {
        entries.emplace_back(static_cast<INT_PTR>(order), static_cast<T*>(key));
    });
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T*> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries)
        keys.push_back(entry.second);
    return keys;
}

// A new graph holding the walk's edges (their valid flags cleared) and nodes.
std::unique_ptr<CGraph> MakePathGraph(const CList<CGraphNode*>& nodes, const CList<CGraphEdge*>& edges) {
    auto graph = std::make_unique<CGraph>();
    for (POSITION pos = edges.GetHeadPosition(); pos;) {
        CGraphEdge* edge = edges.GetNext(pos);
        // Consumes the edge: GetOnePath skips it from now on, so GetAllPath cannot find the same
        // path twice.
        edge->m_bValid = 0;
        graph->m_arrEdges.Add(edge);
    }
    for (POSITION pos = nodes.GetHeadPosition(); pos;)
        graph->m_arrNodes.Add(nodes.GetNext(pos));
    return graph;
}

}  // namespace

// ---- CGraphObj ----

CGraphObj::CGraphObj() : m_nResID(0), m_nInsID(0), m_nHashCode(0) {}

CGraphObj::CGraphObj(int resId, int insId) : m_nResID(resId), m_nInsID(insId), m_nHashCode(0) {
    CGraphObj::MakeHashCode(resId, insId);
}

CGraphObj::CGraphObj(const CGraphObj& other) = default;

CGraphObj& CGraphObj::operator=(const CGraphObj& other) = default;

CGraphObj::~CGraphObj() = default;

void CGraphObj::Init(int resId, int insId) {
    m_nResID = resId;
    m_nInsID = insId;
    MakeHashCode(resId, insId);
}

void CGraphObj::MakeHashCode(int resId, int insId) {
    // Ids 7 and 2 give 2 * 4294967296 + 7 = 8589934599. A negative resource id fills the upper
    // half with ones, so -1 gives -1 whatever the instance id.
    ULONGLONG low = static_cast<ULONGLONG>(static_cast<LONGLONG>(resId));
    ULONGLONG high = static_cast<ULONGLONG>(static_cast<std::uint32_t>(insId)) << 32;
    m_nHashCode = static_cast<LONGLONG>(low | high);
}

// ---- CGraphEdge ----

CGraphEdge::CGraphEdge() : m_pNode1(nullptr), m_pNode2(nullptr), m_bValid(1) {}

// A copy refers to the same two nodes and takes over the valid flag, but neither node lists it
// until AddEdges is called on them.
CGraphEdge::CGraphEdge(const CGraphEdge& other) = default;

CGraphEdge& CGraphEdge::operator=(const CGraphEdge& other) = default;

CGraphEdge::~CGraphEdge() = default;

CGraphNode* CGraphEdge::Opposite(CGraphNode* node) const {
    if (node == m_pNode1)
        return m_pNode2;
    if (node == m_pNode2)
        return m_pNode1;
    return nullptr;
}

// ---- CGraphNode ----

CGraphNode::CGraphNode() = default;

CGraphNode::~CGraphNode() = default;

int CGraphNode::IsEqual(const CGraphNode*) {
    return 0;
}

// Links one side only; the caller also sets the edge's m_pNode1 and m_pNode2. An edge listed twice
// would count twice in GetValidEdgeCount, and a leaf would no longer show 1.
void CGraphNode::AddEdges(CGraphEdge* edge) {
    if (std::find(m_arrEdges.begin(), m_arrEdges.end(), edge) == m_arrEdges.end())
        m_arrEdges.Add(edge);
}

int CGraphNode::GetValidEdgeCount() const {
    return static_cast<int>(std::count_if(m_arrEdges.begin(), m_arrEdges.end(),
                                          [](const CGraphEdge* edge) { return edge && edge->m_bValid; }));
}

// ---- CGraph ----

CGraph::CGraph() = default;

CGraph::~CGraph() = default;

int CGraph::CreateGraph(COXRecordSet*) {
    return 1;
}

void CGraph::ResetGraph() {
    for (CGraphEdge* edge : m_arrEdges)
        if (edge)
            edge->m_bValid = 1;
}

void CGraph::Release() {}

// ---- CGraphTheory ----

CGraphTheory::CGraphTheory() = default;

CGraphTheory::~CGraphTheory() = default;

CGraphEdge* CGraphTheory::HaveEdges(CGraph& graph) {
    for (CGraphEdge* edge : graph.m_arrEdges)
        if (edge && edge->m_bValid)
            return edge;
    return nullptr;
}

int CGraphTheory::GetGraphPathLeafs(CGraph& graph, CArray<CGraphNode*>& out) {
    // The leaf test counts valid edges, so flags cleared by earlier searches are restored first;
    // consumed edges become usable again.
    graph.ResetGraph();
    CGraphObjMap leaves;
    for (CGraphEdge* edge : graph.m_arrEdges) {
        if (!edge)
            continue;
        // In a chain A-B-C, B has two valid edges, so only A and C are reported. The map is needed
        // for cases such as a loop edge, which offers its node twice.
        for (CGraphNode* node : {edge->m_pNode1, edge->m_pNode2})
            if (node && node->GetValidEdgeCount() == 1 && AddOnce(leaves, static_cast<CGraphObj*>(node)))
                out.Add(node);
    }
    return 1;
}

void CGraphTheory::AddEdges(CGraphNode* node, CGraphObjMap& edges, CGraphObjMap& pathMap) {
    // pathMap holds the nodes of the current recursion. A cycle that returns to one stops here,
    // and the loop still running for that node takes its remaining edges.
    if (!node || !AddOnce(pathMap, static_cast<CGraphObj*>(node)))
        return;
    for (INT_PTR i = 0; i < node->m_arrEdges.GetSize(); ++i) {
        CGraphEdge* edge = node->m_arrEdges[i];
        if (!edge || !edge->m_bValid)
            continue;
        AddOnce(edges, static_cast<CGraphObj*>(edge));
        // Cleared before the recursion so the edge is not walked back from its other end; every
        // deeper call has used up an edge, so the walk ends.
        edge->m_bValid = 0;
        AddEdges(edge->Opposite(node), edges, pathMap);
    }
    pathMap.RemoveKey(node);
}

int CGraphTheory::GetChildGraph(CGraph& graph, CArray<CGraph*>& out) {
    for (CGraphEdge* first = HaveEdges(graph); first; first = HaveEdges(graph)) {
        CGraphObjMap edges;
        CGraphObjMap pathMap;
        pathMap.InitHashTable(kNodeMapSize);
        AddEdges(first->m_pNode1, edges, pathMap);
        // An edge its own first node does not list would be found again and again.
        first->m_bValid = 0;
        if (edges.IsEmpty())
            continue;
        auto child = std::make_unique<CGraph>();
        CGraphObjMap nodes;
        nodes.InitHashTable(kNodeMapSize);
        for (CGraphEdge* edge : InOrder<CGraphEdge>(edges)) {
            child->m_arrEdges.Add(edge);
            for (CGraphNode* node : {edge->m_pNode1, edge->m_pNode2})
                if (node && AddOnce(nodes, static_cast<CGraphObj*>(node)))
                    child->m_arrNodes.Add(node);
        }
        // The edges are still marked invalid in the child, so searching it needs a ResetGraph
        // first.
        out.Add(child.release());
    }
    return static_cast<int>(out.GetSize());
}

void CGraphTheory::DFSArticul(CGraphNode* node, int depth, CGraphNodeIntMap& visit, CGraphNodeIntMap& low,
                              CGraphNodeIntMap& keyPoints) {
    if (!node)
        return;
    // The number is the depth in the search tree, so separate branches may share one. When both
    // ends list each edge, an edge to a visited node leads to an ancestor or a descendant, and
    // only ancestors have smaller numbers.
    const int number = depth + 1;
    visit[node] = number;
    int min = number;
    for (INT_PTR i = 0; i < node->m_arrEdges.GetSize(); ++i) {
        CGraphEdge* edge = node->m_arrEdges[i];
        CGraphNode* w = edge ? edge->Opposite(node) : nullptr;
        if (!w)
            continue;
        int visited = 0;
        visit.Lookup(w, visited);
        if (visited == 0) {
            DFSArticul(w, number, visit, low, keyPoints);
            int lowW = 0;
            low.Lookup(w, lowW);
            min = std::min(min, lowW);
            // Nothing below w reaches above node, so removing node cuts w off. In a chain A-B-C
            // started at A, B gets 2 and C gets 3; C sees B, its low value becomes 2, and 2 >= 2
            // makes B a key point.
            if (lowW >= number)
                AddOnce(keyPoints, node);
        } else if (visited < min) {
            // The edge back to the parent counts too, but lowers the value only to the parent's
            // own number, which still passes the parent's test.
            min = visited;
        }
    }
    low[node] = min;
}

void CGraphTheory::GetGraphKeyPoint(CArray<CGraphNode*>* nodes, CArray<CGraphNode*>& out) {
    if (!nodes || nodes->IsEmpty())
        throw CInvalidArgException(L"The node list for key points is empty.");
    CGraphNode* root = nodes->GetAt(0);
    if (!root || root->m_arrEdges.IsEmpty())
        throw CInvalidArgException(L"The first node for key points has no edges.");

    CGraphNodeIntMap visit;
    CGraphNodeIntMap low;
    CGraphNodeIntMap keyPoints;
    visit.InitHashTable(kArticulMapSize);
    low.InitHashTable(kArticulMapSize);
    keyPoints.InitHashTable(kArticulMapSize);

    visit[root] = 1;
    CGraphEdge* first = root->m_arrEdges[0];
    DFSArticul(first ? first->Opposite(root) : nullptr, 1, visit, low, keyPoints);
    // The root has no ancestors, so the low-value test cannot judge it. It is a key point when the
    // search through its first edge misses nodes, as from the centre of a star. This relies on
    // nodes listing one connected graph, each node once.
    if (visit.GetCount() != nodes->GetSize()) {
        if (nodes->GetSize() >= 2)
            AddOnce(keyPoints, root);
        for (INT_PTR i = 1; i < root->m_arrEdges.GetSize(); ++i) {
            CGraphEdge* edge = root->m_arrEdges[i];
            CGraphNode* w = edge ? edge->Opposite(root) : nullptr;
            if (w && !visit.PLookup(w))
                DFSArticul(w, 1, visit, low, keyPoints);
        }
    }
    for (CGraphNode* node : InOrder<CGraphNode>(keyPoints))
        out.Add(node);
}

// Follows each node's array order and stops at the first success, so the path need not be the
// shortest.
int CGraphTheory::GetOnePath(CGraphNode* from, CGraphNode* to, CList<CGraphNode*>& nodes,
                             CList<CGraphEdge*>& edges, CGraphObjMap& pathMap) {
    if (!from)
        return 0;
    if (pathMap.PLookup(from)) {
        if (to)
            return 0;
        // A walk without a target ends where it came back through the last node's only edge.
        return !nodes.IsEmpty() && nodes.GetTail()->GetValidEdgeCount() == 1 ? 1 : 0;
    }
    AddOnce(pathMap, static_cast<CGraphObj*>(from));
    nodes.AddTail(from);
    int found = 0;
    for (INT_PTR i = 0; i < from->m_arrEdges.GetSize() && !found; ++i) {
        CGraphEdge* edge = from->m_arrEdges[i];
        if (!edge || !edge->m_bValid)
            continue;
        // A failed recursion restores both lists, so the tail removed below is this same edge.
        edges.AddTail(edge);
        CGraphNode* w = edge->Opposite(from);
        if (to && w == to) {
            nodes.AddTail(w);
            found = 1;
        } else if (GetOnePath(w, to, nodes, edges, pathMap)) {
            found = 1;
        } else {
            edges.RemoveTail();
        }
    }
    // Only nodes of the current path are barred: after a failed attempt, this one may be reached
    // again by another route.
    pathMap.RemoveKey(from);
    if (!found)
        nodes.RemoveTail();
    return found;
}

void CGraphTheory::GetAllPath(CGraphNode* from, CGraphNode* to, CArray<CGraph*>& out) {
    CGraphObjMap pathMap;
    pathMap.InitHashTable(kNodeMapSize);
    // Edge-disjoint paths: every path found consumes its edges.
    for (;;) {
        CList<CGraphNode*> nodes;
        CList<CGraphEdge*> edges;
        pathMap.RemoveAll();
        if (!GetOnePath(from, to, nodes, edges, pathMap))
            break;
        out.Add(MakePathGraph(nodes, edges).release());
    }
    // Branches: walks to a dead end from the first node of the results that has a usable edge.
    CGraphObjMap scanned;
    scanned.InitHashTable(kScannedMapSize);
    for (;;) {
        CGraphNode* start = nullptr;
        // The scan covers all of out, so graphs present before the call and branches just added
        // also supply starting nodes.
        for (INT_PTR g = 0; g < out.GetSize() && !start; ++g) {
            CGraph* graph = out[g];
            for (INT_PTR n = 0; graph && n < graph->m_arrNodes.GetSize(); ++n) {
                CGraphNode* node = graph->m_arrNodes[n];
                if (!node || scanned.PLookup(node))
                    continue;
                if (node->GetValidEdgeCount() > 0) {
                    start = node;
                    break;
                }
                // Flags are only cleared in this loop, so a node without usable edges never gains
                // one and can be skipped from now on.
                AddOnce(scanned, static_cast<CGraphObj*>(node));
            }
        }
        if (!start)
            break;
        CList<CGraphNode*> nodes;
        CList<CGraphEdge*> edges;
        pathMap.RemoveAll();
        if (!GetOnePath(start, nullptr, nodes, edges, pathMap))
            break;
        out.Add(MakePathGraph(nodes, edges).release());
    }
}

// ---- CSearchPathRuler ----

CSearchPathRuler::CSearchPathRuler()
    : m_pStartNode(nullptr),
      m_nParam1(0),
      m_nParam2(0),
      m_nParam3(0),
      m_tCreateTime(std::chrono::system_clock::to_time_t(Clock::CurrentTime())),
      m_pResultList(nullptr) {}

CSearchPathRuler::~CSearchPathRuler() = default;

// The constructor leaves m_pStartNode null and it is passed on unchecked, so set it first unless
// the derived StepIt accepts null.
int CSearchPathRuler::BeginSearch() {
    return StepIt(m_pStartNode, nullptr);
}

void CSearchPathRuler::PushStack(CGraphNode*, CGraphEdge*) {}

void CSearchPathRuler::PopStack(CGraphNode*) {}

CGraphNode* CSearchPathRuler::GetNodeByKey(const wchar_t* key) {
    void* node = nullptr;
    if (!key || !m_mapKeys.Lookup(key, node))
        return nullptr;
    // Entries must have been stored as CGraphNode pointers, since a cast from void* cannot check
    // the type.
    return static_cast<CGraphNode*>(node);
}

int CSearchPathRuler::GetStackDepth() {
    return static_cast<int>(m_stackNodes.size());
}

int CSearchPathRuler::RecordOnePath() {
    if (m_pResultList) {
        // Copies the stacks as they stand, so later pushes and pops leave the recorded path alone.
        // Unlike MakePathGraph, this keeps the edges' valid flags.
        auto graph = std::make_unique<CGraph>();
        for (CGraphNode* node : m_stackNodes)
            graph->m_arrNodes.Add(node);
        for (CGraphEdge* edge : m_stackEdges)
            graph->m_arrEdges.Add(edge);
        m_pResultList->Add(graph.release());
    }
    return 4;
}

int CSearchPathRuler::StepIt(CGraphNode*, CGraphEdge*) {
    return 0;
}

}  // namespace GraphTheory
