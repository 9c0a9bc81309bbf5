#!/bin/sh
# Stands in for a test program: prints what GoogleTest's --gtest_list_tests
# prints, with a log line before it, a suite without cases between two others,
# a disabled case, parameter values that hold list separators and brackets,
# and the listing's last suite with cases of its own.
[ "$1" = "--gtest_list_tests" ] && [ $# -eq 1 ] || exit 3
cat <<'LIST'
INFO[17.12.2026 08:13:34][General]: CS File is exist: /tmp/sxverify.txt
SigninByLanguage.
  RefusalNamesTheDrive
  DISABLED_LockedAccountSaysSo
EmptyByLanguage.
Signin.
  Refuses
Forms/TextsByLanguage.
  Fit/0  # GetParam() = 64-byte object <01 02; [3] "x]=]">
  Fit/1  # GetParam() = "a;b]"
LIST
