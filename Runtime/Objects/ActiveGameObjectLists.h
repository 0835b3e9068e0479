#pragma once

class GameObject;
struct EngineMessage;
struct MessageData;

// A game object's place in one of the active lists: a node of a circular doubly linked list whose
// head is a sentinel (owner null). prev and next are null while the node is in no list.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    // Leaves the list it is in; nothing when it is in none.
    void RemoveFromList();
    // Links this (unlisted) node before position; before a sentinel head means at the list's end.
    void InsertBefore(GameObjectListNode& position);
};

// Every game object that is active in the hierarchy is on exactly one of the two lists: tagged
// (tag not 0) or untagged. Main thread.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};

// Created by GameObject's class initialisation (both lists empty, under the label BaseObject), freed
// by its class clean-up; null outside that window.
ActiveGameObjectLists* GetActiveGameObjectLists();
void CreateActiveGameObjectLists();
// Nodes still listed are detached first, so that no game object keeps pointers into freed storage.
void DestroyActiveGameObjectLists();

// To every game object active in the hierarchy; ids are collected first and resolved again in turn,
// so objects destroyed by earlier receivers are skipped.
void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData* data);
