// Hooks for the list module's own tests and for the tests of what builds
// on it. They exist only in the module's test build (compiled with
// KORVID_TEST_SEAMS); the programs have none of them. The module's memory
// runs out under the common module's hook (cmn_fail_allocations_after).
#pragma once

// Names are hashed with `key` from now on instead of the key drawn from
// the system; the key in force until now goes to `previous` unless it is
// null, so that it can be put back. Call it only while no list exists: an
// index holds hashes made under the key in force then.
void list_set_hash_key(const unsigned long long key[2], unsigned long long previous[2]);
