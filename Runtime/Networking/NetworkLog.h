#pragma once

class Object;

// The networking layer's logs. NetworkLog and NetworkLogObject are error entries, always;
// NetworkLogInfo (debug level 1 or more) and NetworkLogFull (2 or more) are plain entries. The level
// is the network manager's (slot 13); without one only the error entries are written.
void NetworkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetworkLogObject(const Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetworkLogFull(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A plain entry at any level.
void NetworkLogPlain(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A plain entry at any level, with the object's instance ID.
void NetworkLogPlainObject(const Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether NetworkLogFull writes: hot paths test it before building their texts.
bool NetworkLogFullOn();
