# The administrator-credential cases derive some forty keys at the product's PBKDF2
# iteration count: about half a minute of pure computation alone, and several times
# that on a machine loaded many times over (scripts/test --load beside other work).
# The work is bounded; only its ceiling is raised.
set_tests_properties(utility_tst_Utils PROPERTIES TIMEOUT 900)
