# SPDX-License-Identifier: MIT
# The one place the version is set. Both programs' --version, the string in
# PELCFG.COM, the manuals, the packages and every release file's name take
# it from here; tests/release/version_test.sh checks that they all agree.
set(PELCFG_VERSION 1.2)
