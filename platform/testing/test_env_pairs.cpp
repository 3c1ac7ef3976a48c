// Compiled into each test program with that program's own environment
// pairs (ck_test ENV k=v ...), separated by the unit separator 0x1f.
#ifndef CK_TEST_ENV
#define CK_TEST_ENV ""
#endif

extern const char* const ck_test_env_pairs = CK_TEST_ENV;
