/*
 * Checks the graph algorithms and the path ruler on small graphs whose nodes have one-letter
 * names. GraphBuilder turns words such as "AB BC" into linked nodes and edges and keeps them alive
 * for the test. The algorithms fill arrays of raw pointers, which Names and TakeGraphs turn into
 * text that a table row can be compared with. The order of words in a row matters, because it
 * fixes the order of the node and edge lists and so the order of the expected results. Searches
 * also share each edge's m_bValid flag, so a second search on the same graph can find less until
 * the graph is reset.
 */
#include "OrvoCmnDll/foundation/OXGraphTheory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Exceptions.h"

using namespace GraphTheory;

namespace {

// Owns the nodes and edges of one test graph; nodes are named by one letter.
class GraphBuilder {
public:
    // Finds a node by name or makes it on first use. The returned pointer stays good when m_nodes
    // grows, because the vector moves the unique_ptrs and not the nodes. A node made here directly
    // enters m_graph only at the next Link call.
    CGraphNode* Node(wchar_t name) {
        for (auto& node : m_nodes)
            if (node->GetValue(L"NAME") == CString(name, 1))
                return node.get();
        m_nodes.push_back(std::make_unique<CGraphNode>());
        m_nodes.back()->SetAt(L"NAME", CString(name, 1));
        return m_nodes.back().get();
    }
    // Links the nodes of each two-letter word: Link(L"AB BC") makes A-B and B-C.
    void Link(const std::wstring& words) {
        // Steps over two letters and one blank: "AB BC" has five characters, so at is 0 for AB,
        // then 3 for BC, and 6 ends the loop. A wider separator would shift the words that follow.
        for (size_t at = 0; at + 1 < words.size(); at += 3) {
            auto edge = std::make_unique<CGraphEdge>();
            edge->m_pNode1 = Node(words[at]);
            edge->m_pNode2 = Node(words[at + 1]);
            // Both ends must list the edge, since searches walk from a node through its own edge
            // list. The lists follow the order of the words, which decides the path that is found
            // first.
            edge->m_pNode1->AddEdges(edge.get());
            edge->m_pNode2->AddEdges(edge.get());
            edge->SetAt(L"NAME", CString(words.substr(at, 2).c_str()));
            m_graph.m_arrEdges.Add(edge.get());
            m_edges.push_back(std::move(edge));
        }
        // Rebuilt from the start, so a second Link call does not list earlier nodes twice. The
        // order is that of first mention.
        m_graph.m_arrNodes.RemoveAll();
        for (auto& node : m_nodes)
            m_graph.m_arrNodes.Add(node.get());
    }
    CGraph& Graph() { return m_graph; }

private:
    std::vector<std::unique_ptr<CGraphNode>> m_nodes;
    std::vector<std::unique_ptr<CGraphEdge>> m_edges;
    // Holds raw pointers into the two vectors above. Being declared last, it is destroyed first,
    // while the nodes and edges still exist.
    CGraph m_graph;
};

// Serves nodes and edges alike, as both keep their name under NAME. An empty array gives "", which
// is what rows without a result expect.
template <class T>
std::string Names(const CArray<T*>& objects) {
    std::string names;
    for (T* object : objects) {
        if (!names.empty())
            names += ' ';
        names += WideToAnsi(object->GetValue(L"NAME").view());
    }
    return names;
}

// "nodes / edges" of each graph, separated by "|"; deletes the graphs, which the caller owns.
std::string TakeGraphs(CArray<CGraph*>& graphs) {
    std::string text;
    for (CGraph* graph : graphs) {
        // Takes over the graph at once, so it is freed at the end of each round. The nodes and
        // edges it lists belong to the builder and must still be alive here.
        std::unique_ptr<CGraph> owned(graph);
        if (!text.empty())
            text += " | ";
        text += Names(owned->m_arrNodes) + " / " + Names(owned->m_arrEdges);
    }
    // Drops the pointers to the freed graphs, so that the caller can pass the same array to
    // another search.
    graphs.RemoveAll();
    return text;
}

TEST(OXGraphTheoryTest, HashCodes) {
    // The instance id goes to the high 32 bits and the resource id is added with its sign: 5 and 2
    // give 2 * 4294967296 + 5 = 8589934597. With -1 as resource id the sign fills the high half
    // too, which hides the instance id 7.
    struct Row {
        const char* name;
        int resId;
        int insId;
        LONGLONG hash;
    } rows[] = {
        {"instance id in the high half", 5, 2, 2 * (1LL << 32) + 5},
        {"negative resource id sets every bit", -1, 7, -1},
        {"negative instance id", 1, -1, static_cast<LONGLONG>(0xFFFFFFFF00000001ULL)},
        {"zero", 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CGraphObj made(row.resId, row.insId);
        EXPECT_EQ(made.GetHashCode(), row.hash);
        CGraphNode node;
        EXPECT_EQ(node.GetHashCode(), 0);
        node.Init(row.resId, row.insId);
        EXPECT_EQ(node.GetResID(), row.resId);
        EXPECT_EQ(node.GetInsID(), row.insId);
        EXPECT_EQ(node.GetHashCode(), row.hash);
    }
}

TEST(OXGraphTheoryTest, EdgesAndNodes) {
    CGraphNode a, b, c;
    CGraphEdge edge;
    EXPECT_EQ(edge.m_bValid, 1);
    edge.m_pNode1 = &a;
    edge.m_pNode2 = &b;
    EXPECT_EQ(edge.Opposite(&a), &b);
    EXPECT_EQ(edge.Opposite(&b), &a);
    EXPECT_EQ(edge.Opposite(&c), nullptr);

    edge.Init(3, 4);
    edge.SetAt(L"NAME", L"AB");
    edge.m_bValid = 0;
    CGraphEdge copy(edge);
    EXPECT_EQ(copy.Opposite(&a), &b);
    EXPECT_EQ(copy.m_bValid, 0);
    EXPECT_EQ(copy.GetHashCode(), edge.GetHashCode());
    EXPECT_EQ(copy.GetValue(L"NAME"), L"AB");

    // The edge added a second time is ignored, so two remain. Of these, edge was set invalid above
    // and other is valid from construction, hence a valid count of 1.
    CGraphEdge other;
    a.AddEdges(&edge);
    a.AddEdges(&other);
    a.AddEdges(&edge);
    ASSERT_EQ(a.m_arrEdges.GetSize(), 2);
    EXPECT_EQ(a.m_arrEdges[0], &edge);
    EXPECT_EQ(a.GetValidEdgeCount(), 1);
}

TEST(OXGraphTheoryTest, Leaves) {
    struct Row {
        const char* name;
        std::wstring links;
        std::string leaves;
    } rows[] = {
        {"path", L"AB BC", "A C"},
        {"star", L"AB AC AD", "B C D"},
        {"triangle with a tail", L"AB BC CA CD", "D"},
        {"cycle", L"AB BC CA", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphBuilder g;
        g.Link(row.links);
        // Consumed edges count again: the graph is reset first.
        for (CGraphEdge* edge : g.Graph().m_arrEdges)
            edge->m_bValid = 0;
        CArray<CGraphNode*> out;
        // The result is 1 even for the cycle, which has no leaf: an empty list is no failure.
        EXPECT_EQ(CGraphTheory().GetGraphPathLeafs(g.Graph(), out), 1);
        EXPECT_EQ(Names(out), row.leaves);
    }
}

// A key point is a node whose removal parts the graph. The root counts only when it joins separate
// branches: A does in the star, but not at the end of a path. Deeper nodes are reported first, so
// the chain A-B-C-D gives C before B.
TEST(OXGraphTheoryTest, KeyPoints) {
    struct Row {
        const char* name;
        std::wstring links;
        std::wstring order;  // the node list; its first node is the root
        std::string keyPoints;
    } rows[] = {
        {"path from an end", L"AB BC", L"ABC", "B"},
        {"path from the middle", L"BA BC", L"BAC", "B"},
        {"star from the centre", L"AB AC AD", L"ABCD", "A"},
        {"triangle", L"AB BC CA", L"ABC", ""},
        {"two triangles sharing C", L"AB BC CA CD DE EC", L"ABCDE", "C"},
        {"chain of four", L"AB BC CD", L"ABCD", "C B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphBuilder g;
        g.Link(row.links);
        CArray<CGraphNode*> nodes;
        for (wchar_t name : row.order)
            nodes.Add(g.Node(name));
        CArray<CGraphNode*> out;
        CGraphTheory().GetGraphKeyPoint(&nodes, out);
        EXPECT_EQ(Names(out), row.keyPoints);
    }
}

TEST(OXGraphTheoryTest, KeyPointsNeedANodeWithEdges) {
    CGraphTheory theory;
    CArray<CGraphNode*> out;
    CArray<CGraphNode*> nodes;
    EXPECT_THROW(theory.GetGraphKeyPoint(&nodes, out), CInvalidArgException);
    EXPECT_THROW(theory.GetGraphKeyPoint(nullptr, out), CInvalidArgException);
    // A single node without edges is refused just as an empty or null list is, and the output
    // stays empty after all three calls.
    CGraphNode lonely;
    nodes.Add(&lonely);
    EXPECT_THROW(theory.GetGraphKeyPoint(&nodes, out), CInvalidArgException);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(OXGraphTheoryTest, ChildGraphsConsumeTheirEdges) {
    GraphBuilder g;
    g.Link(L"AB CD EF FG GE");
    CGraphTheory theory;
    CArray<CGraph*> out;
    // The result is the size of the output list, not the number of new finds: the second call adds
    // nothing and still returns 3.
    EXPECT_EQ(theory.GetChildGraph(g.Graph(), out), 3);
    // Nothing is left to find until the graph is reset.
    EXPECT_EQ(theory.GetChildGraph(g.Graph(), out), 3);
    EXPECT_EQ(TakeGraphs(out), "A B / AB | C D / CD | E F G / EF FG GE");

    g.Graph().ResetGraph();
    EXPECT_EQ(theory.GetChildGraph(g.Graph(), out), 3);
    EXPECT_EQ(TakeGraphs(out), "A B / AB | C D / CD | E F G / EF FG GE");
}

// An edge that its first node does not list used to be found again and again.
TEST(OXGraphTheoryTest, ChildGraphsEndOnAnEdgeItsNodeDoesNotList) {
    CGraphNode a, b;
    CGraphEdge edge;
    edge.m_pNode1 = &a;
    edge.m_pNode2 = &b;
    CGraph graph;
    // AddEdges is not called, so the graph lists the edge while node a does not. The search has to
    // end without a result.
    graph.m_arrEdges.Add(&edge);
    CArray<CGraph*> out;
    EXPECT_EQ(CGraphTheory().GetChildGraph(graph, out), 0);
}

TEST(OXGraphTheoryTest, AllPaths) {
    struct Row {
        const char* name;
        std::wstring links;
        std::string paths;
    } rows[] = {
        {"square, A's first edge first", L"AB BD AC CD", "A B D / AB BD | A C D / AC CD"},
        {"square built the other way", L"AC CD AB BD", "A C D / AC CD | A B D / AB BD"},
        // The walk into a dead end records its last edge twice.
        {"square with a branch", L"AB BD AC CD BE", "A B D / AB BD | A C D / AC CD | B E / BE BE"},
        {"no way through", L"AB CD", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphBuilder g;
        g.Link(row.links);
        CArray<CGraph*> out;
        // Paths come in the order of A's edge list, so AB before AC puts the way through B first.
        // The list can also hold a walk that misses the target, as the branch row shows.
        CGraphTheory().GetAllPath(g.Node(L'A'), g.Node(L'D'), out);
        EXPECT_EQ(TakeGraphs(out), row.paths);
    }
}

TEST(OXGraphTheoryTest, OnePathLeavesTheListsAsTheyWereOnFailure) {
    GraphBuilder g;
    g.Link(L"AB BC XY");
    CList<CGraphNode*> nodes;
    CList<CGraphEdge*> edges;
    CGraphObjMap pathMap;
    CGraphTheory theory;
    EXPECT_EQ(theory.GetOnePath(g.Node(L'A'), g.Node(L'Y'), nodes, edges, pathMap), 0);
    EXPECT_TRUE(nodes.IsEmpty());
    EXPECT_TRUE(edges.IsEmpty());
    EXPECT_TRUE(pathMap.IsEmpty());
    EXPECT_EQ(theory.GetOnePath(nullptr, g.Node(L'Y'), nodes, edges, pathMap), 0);
    // Uses the same lists and map without a reset: the failed search from A to Y left AB and BC
    // usable. The path A, B, C has three nodes and two edges.
    EXPECT_EQ(theory.GetOnePath(g.Node(L'A'), g.Node(L'C'), nodes, edges, pathMap), 1);
    EXPECT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(edges.GetCount(), 2);
}

class RecordingRuler : public CSearchPathRuler {
public:
    int StepIt(CGraphNode* node, CGraphEdge* edge) override {
        steppedNode = node;
        steppedEdge = edge;
        // A value of its own, so that BeginSearch returning 7 shows that it hands back the result
        // of StepIt.
        return 7;
    }
    CGraphNode* steppedNode = nullptr;
    // Starts as a non-null marker that is never dereferenced. Only a real call with a null edge
    // can turn it into nullptr.
    CGraphEdge* steppedEdge = reinterpret_cast<CGraphEdge*>(1);
};

TEST(OXGraphTheoryTest, SearchPathRuler) {
    ManualClock clock(std::chrono::system_clock::from_time_t(1700000000));
    // The clock must be in place before the ruler is made, because the ruler takes its creation
    // time in the constructor.
    ScopedClock scoped(&clock);
    GraphBuilder g;
    g.Link(L"AB");
    RecordingRuler ruler;
    EXPECT_EQ(ruler.m_tCreateTime, 1700000000);
    ruler.m_pStartNode = g.Node(L'A');
    EXPECT_EQ(ruler.BeginSearch(), 7);
    EXPECT_EQ(ruler.steppedNode, g.Node(L'A'));
    EXPECT_EQ(ruler.steppedEdge, nullptr);

    ruler.m_mapKeys.SetAt(L"b", g.Node(L'B'));
    EXPECT_EQ(ruler.GetNodeByKey(L"b"), g.Node(L'B'));
    EXPECT_EQ(ruler.GetNodeByKey(L"c"), nullptr);
    EXPECT_EQ(ruler.GetNodeByKey(nullptr), nullptr);

    ruler.m_stackNodes = {g.Node(L'A'), g.Node(L'B')};
    ruler.m_stackEdges = {g.Graph().m_arrEdges[0]};
    // The depth counts nodes, not edges: two nodes joined by one edge give 2.
    EXPECT_EQ(ruler.GetStackDepth(), 2);
    EXPECT_EQ(ruler.RecordOnePath(), 4);  // no result list: nothing recorded
    CArray<CGraph*> results;
    ruler.m_pResultList = &results;
    // The return value is 4 with or without a result list, so it does not tell whether a path was
    // stored.
    EXPECT_EQ(ruler.RecordOnePath(), 4);
    EXPECT_EQ(TakeGraphs(results), "A B / AB");
    EXPECT_EQ(CSearchPathRuler().StepIt(nullptr, nullptr), 0);
}

}  // namespace
