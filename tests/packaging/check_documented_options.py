#!/usr/bin/python3
"""Every option the command line's own help names is in the manual page and in bash completion.

    check_documented_options.py INKVEIL MANUAL_PAGE COMPLETION_SCRIPT

The help is what the program parses; the manual and the completion are written by hand, and an
option added to one without the others is what this catches.
"""
import re
import subprocess
import sys


def options_of(text):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", text))


def main():
    inkveil, manual_path, completion_path = sys.argv[1:4]
    help_text = subprocess.run([inkveil, "--help"], check=True, capture_output=True,
                               text=True).stdout
    documented = options_of(help_text) - {"--"}
    if len(documented) < 10:
        sys.exit(f"the help names only {sorted(documented)}: not the option list")
    manual = open(manual_path, encoding="utf-8").read().replace("\\-", "-")
    completion = open(completion_path, encoding="utf-8").read()
    missing = []
    for option in sorted(documented):
        if option not in options_of(manual):
            missing.append(f"{option} is not in the manual page {manual_path}")
        if option not in options_of(completion):
            missing.append(f"{option} is not in the bash completion {completion_path}")
    for line in missing:
        print(line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
