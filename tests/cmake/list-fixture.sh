#!/bin/sh
# Stands in for a test program: prints what GoogleTest's --gtest_list_tests
# prints, with a log line before it, a suite without cases between two others,
# parameter values that hold list separators, and the listing's last suite
# with cases of its own. Fails unless handed the filter the test expects.
[ "$1" = "--gtest_list_tests" ] && [ "$2" = "--gtest_filter=*ByLanguage.*" ] || exit 3
cat <<'LIST'
INFO[17.12.2026 08:13:34][General]: CS File is exist: /tmp/sxverify.txt
SigninByLanguage.
  RefusalNamesTheDrive
  LockedAccountSaysSo
EmptyByLanguage.
Forms/TextsByLanguage.  # TypeParam = std::pair<int; [2]>
  Fit/0  # GetParam() = 64-byte object <01 02; [3] "x">
  Fit/1  # GetParam() = "a;b]"
LIST
