// Hooks for the list module's own tests and for the tests of what builds
// on it. The program never calls them.
#pragma once

// The next `count` allocations of the module succeed, then every one fails
// until it is called again with a negative count (the default).
void list_fail_allocations_after(int count);

// Names are hashed with `key` from now on instead of the key drawn from
// the system; the key in force until now goes to `previous` unless it is
// null, so that it can be put back. Call it only while no list exists: an
// index holds hashes made under the key in force then.
void list_set_hash_key(const unsigned long long key[2], unsigned long long previous[2]);
