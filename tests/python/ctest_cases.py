"""Writes one CTest entry per pytest case of this folder, for CTest's
include file: each entry runs its case alone, and a skipped case counts as
not run (CTest's skip expression), so make test refuses it."""

import argparse
import re
import subprocess
import sys


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--python", required=True)
    parser.add_argument("--tests", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--env", required=True, help="NAME=value entries joined by |")
    args = parser.parse_args()

    collected = subprocess.run(
        [args.python, "-m", "pytest", "--collect-only", "-q", "-p", "no:cacheprovider", args.tests],
        cwd=args.tests,
        capture_output=True,
        text=True,
    )
    ids = [line for line in collected.stdout.splitlines() if "::" in line]
    if collected.returncode != 0 or not ids:
        sys.stderr.write(collected.stdout + collected.stderr)
        sys.stderr.write("ctest_cases: pytest collected no cases\n")
        return 1

    def quote(text: str, keep_lists: bool = False) -> str:
        text = text.replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$")
        return '"' + (text if keep_lists else text.replace(";", "\\;")) + '"'

    # CTest takes the environment as a list, one variable an element.
    environment = quote(";".join(args.env.split("|")), keep_lists=True)

    lines = []
    for node in ids:
        path, _, case = node.partition("::")
        module = path.rsplit("/", 1)[-1].removesuffix(".py")
        # A name without "/" reads as one case, however pytest names it.
        name = "python." + module + "." + re.sub(r"[/\\]", "_", case)
        lines.append(
            f"add_test({quote(name)} {quote(args.python)} -m pytest -q -p no:cacheprovider "
            f"{quote(args.tests + '/' + node)})"
        )
        lines.append(
            f"set_tests_properties({quote(name)} PROPERTIES WORKING_DIRECTORY {quote(args.tests)} "
            f"ENVIRONMENT {environment} SKIP_REGULAR_EXPRESSION {quote('[0-9]+ (skipped|xfailed|deselected)')} "
            f"TIMEOUT 300)"
        )
    with open(args.out, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
