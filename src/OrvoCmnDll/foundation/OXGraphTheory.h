// GraphTheory: an undirected graph whose nodes, edges and graphs are property bags identified by
// a resource id and an instance id, and algorithms over it: connected sub-graphs, key points
// (articulation points), leaves, one path and all paths between two nodes, and a base for
// step-wise path searches. Graphs own neither their nodes nor their edges: the caller creates,
// links and deletes them, after the graphs that refer to them. The algorithms change only the
// valid flags of edges and the caller's output; a graph is not to be searched from two threads
// at once. Results come in a fixed order for a given construction order (edges are walked in
// each node's array order, collected objects are reported in the order they were first found).
#pragma once

#include <ctime>
#include <deque>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXRecordSet;

namespace GraphTheory {

class CGraphObj;
class CGraphEdge;
class CGraphNode;
class CGraph;

// Working sets of the algorithms, by object identity; the value is the order of insertion.
using CGraphObjMap = CMap<CGraphObj*, CGraphObj*, INT_PTR, INT_PTR>;
// Visit numbers, low values and key points of the key-point search.
using CGraphNodeIntMap = CMap<CGraphNode*, CGraphNode*, int, int>;

class CGraphObj : public COXObject {
public:
    // Empty bag, ids and hash code 0.
    CGraphObj();
    // Sets both ids and the hash code.
    CGraphObj(int resId, int insId);
    CGraphObj(const CGraphObj& other);
    CGraphObj& operator=(const CGraphObj& other);
    ~CGraphObj() override;

    // Sets both ids, then the hash code through MakeHashCode.
    virtual void Init(int resId, int insId);
    // The hash code: the resource id widened with its sign, OR-ed with the instance id shifted
    // 32 bits to the left.
    virtual void MakeHashCode(int resId, int insId);

    int GetResID() const { return m_nResID; }
    int GetInsID() const { return m_nInsID; }
    LONGLONG GetHashCode() const { return m_nHashCode; }

protected:
    int m_nResID;
    int m_nInsID;
    LONGLONG m_nHashCode;
};

class CGraphEdge : public CGraphObj {
public:
    // No nodes, valid.
    CGraphEdge();
    CGraphEdge(const CGraphEdge& other);
    CGraphEdge& operator=(const CGraphEdge& other);
    ~CGraphEdge() override;

    // The second node for the first, the first for the second; null for a node the edge does
    // not touch.
    CGraphNode* Opposite(CGraphNode* node) const;

    CGraphNode* m_pNode1;
    CGraphNode* m_pNode2;
    // 1 while the algorithms may still use the edge; they clear it as they consume edges.
    int m_bValid;
};

class CGraphNode : public CGraphObj {
public:
    CGraphNode();
    ~CGraphNode() override;

    // Answers 0.
    virtual int IsEqual(const CGraphNode* other);

    // Appends the edge unless the node already holds it.
    void AddEdges(CGraphEdge* edge);
    // The number of the node's edges whose valid flag is set.
    int GetValidEdgeCount() const;

    // The adjacency list every algorithm walks, in the order edges were added.
    CArray<CGraphEdge*> m_arrEdges;
};

class CGraph : public CGraphObj {
public:
    CGraph();
    ~CGraph() override;

    // Does nothing and answers 1: a graph is filled through its two arrays.
    virtual int CreateGraph(COXRecordSet* records);

    // Sets the valid flag of every edge of the graph.
    void ResetGraph();
    // Does nothing.
    void Release();

    CArray<CGraphNode*> m_arrNodes;
    CArray<CGraphEdge*> m_arrEdges;
};

// The algorithms. Graphs they create are allocated with new and belong to the caller; their
// nodes and edges stay the caller's. Searches recurse once per node of a path.
class CGraphTheory {
public:
    CGraphTheory();
    virtual ~CGraphTheory();

    // Appends the key points (articulation points) of the graph reached from the first node of
    // nodes to out. Throws CInvalidArgException for a null or empty list or a first node
    // without edges.
    virtual void GetGraphKeyPoint(CArray<CGraphNode*>* nodes, CArray<CGraphNode*>& out);
    // Appends to out the edge-disjoint paths from one node to another (each as a new graph),
    // then the branches that still have usable edges. Consumes the edges it walks.
    virtual void GetAllPath(CGraphNode* from, CGraphNode* to, CArray<CGraph*>& out);
    // Makes every edge of the graph valid, then appends to out the end nodes with exactly one
    // valid edge, each once. Returns 1.
    virtual int GetGraphPathLeafs(CGraph& graph, CArray<CGraphNode*>& out);
    // Appends the connected sub-graphs made of the graph's valid edges to out, consuming those
    // edges (call ResetGraph before reusing the graph). Returns the size of out.
    virtual int GetChildGraph(CGraph& graph, CArray<CGraph*>& out);
    // Collects into edges every valid edge reachable from node, clearing their valid flags.
    virtual void AddEdges(CGraphNode* node, CGraphObjMap& edges, CGraphObjMap& pathMap);
    // The first edge of the graph whose valid flag is set, or null.
    virtual CGraphEdge* HaveEdges(CGraph& graph);
    // The depth-first step of the key-point search.
    virtual void DFSArticul(CGraphNode* node, int depth, CGraphNodeIntMap& visit, CGraphNodeIntMap& low,
                            CGraphNodeIntMap& keyPoints);
    // Depth-first search along valid edges from from to to (or, with a null to, to a dead end),
    // never revisiting a node of the current path. Returns 1 with the path in nodes and edges,
    // else 0 with both as they were.
    virtual int GetOnePath(CGraphNode* from, CGraphNode* to, CList<CGraphNode*>& nodes,
                           CList<CGraphEdge*>& edges, CGraphObjMap& pathMap);
};

// A base for step-wise path searches: a derived class overrides StepIt and the stack hooks.
class CSearchPathRuler {
public:
    CSearchPathRuler();
    virtual ~CSearchPathRuler();

    // StepIt(start node, null).
    int BeginSearch();

    // Hooks of the derived search; here they do nothing.
    virtual void PushStack(CGraphNode* node, CGraphEdge* edge);
    virtual void PopStack(CGraphNode* node);
    // The node stored under key, or null.
    virtual CGraphNode* GetNodeByKey(const wchar_t* key);
    // The number of nodes on the node stack.
    virtual int GetStackDepth();
    // When a result list is set, appends a new graph holding the node stack (front to back) and
    // the edge stack; answers 4 in every case.
    virtual int RecordOnePath();
    // Answers 0.
    virtual int StepIt(CGraphNode* node, CGraphEdge* edge);

    CGraphNode* m_pStartNode;
    int m_nParam1;
    int m_nParam2;
    int m_nParam3;
    // Seconds since 1970 at construction.
    std::time_t m_tCreateTime;
    // Receives recorded paths; not owned (the graphs appended to it are the list owner's).
    CArray<CGraph*>* m_pResultList;
    std::deque<CGraphNode*> m_stackNodes;
    std::deque<CGraphEdge*> m_stackEdges;
    CMapStringToPtr m_mapKeys;
};

}  // namespace GraphTheory
