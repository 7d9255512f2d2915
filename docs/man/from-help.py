#!/usr/bin/env python3
"""Makes the manual pages and the bash completion from the programs' own --help texts,
so that neither can drift from what the programs accept.

  from-help.py man PROGRAM NAME OUT.1     kelvora(1) or kelvora-cli(1)
  from-help.py bash PROGRAM OUT           bash completion of kelvora-cli

For kelvora-cli, the commands are the lines under "commands:" of `kelvora-cli --help`, and
each command's section is its own `kelvora-cli COMMAND --help`."""
import datetime
import os
import re
import subprocess
import sys

HEADING = re.compile(r"^([A-Za-z][\w ()'-]*):\s*$")


def help_of(program, *args):
    run = subprocess.run([program, *args, "--help"], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{program} {' '.join(args)} --help failed ({run.returncode}): {run.stderr}")
    return run.stdout


def commands_of(top_help):
    """(name, summary) of every line under "commands:"."""
    found, inside = [], False
    for line in top_help.splitlines():
        if line.strip() == "commands:":
            inside = True
        elif inside and not line.strip():
            break
        elif inside:
            name, _, summary = line.strip().partition(" ")
            found.append((name, summary.strip()))
    return found


def options_of(text):
    """Every option a help text names (--delay, -o, ...), in order, once."""
    seen = []
    for token in re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", text):
        if token not in seen:
            seen.append(token)
    return seen


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def option_line(line):
    """(tag, description) of a line that names an option at the start, or None. The tag
    runs up to two spaces, or else over the words that are options or PLACEHOLDERS."""
    stripped = line.strip()
    if len(line) - len(line.lstrip()) > 4 or not stripped.startswith("-"):
        return None
    if "  " in stripped:
        tag, _, description = stripped.partition("  ")
        return tag, description.strip()
    words = stripped.split(" ")
    n = 1
    while n < len(words) and re.match(r"^(-|\[|[A-Z])", words[n]):
        n += 1
    return " ".join(words[:n]), " ".join(words[n:])


def section(text):
    """Roff for one help text, as (synopsis, body): the usage lines, then option lines as
    tagged paragraphs, indented lines as they are (lists, tables), the rest as text."""
    lines, i = text.rstrip("\n").splitlines(), 0
    usage = []
    while i < len(lines) and (lines[i].startswith("usage:") or (usage and lines[i].startswith("   "))):
        usage.append(re.sub(r"^usage:\s*", "", lines[i]).strip())
        i += 1
    synopsis = "\n".join([".nf"] + [f".B {roff(u)}" if n == 0 else roff(u) for n, u in enumerate(usage)] + [".fi"])
    out, pre, option_indent, in_text = [], [], None, False

    def flush():
        if pre:
            out.extend([".PP", ".nf"] + pre + [".fi"])
            pre.clear()

    for line in lines[i:]:
        indent = len(line) - len(line.lstrip())
        option = option_line(line)
        was_text, in_text = in_text, False
        if not line.strip():
            flush()
            option_indent = None
        elif option:
            flush()
            option_indent = indent
            out += [".TP", f".B {roff(option[0])}"] + ([roff(option[1])] if option[1] else [])
        elif option_indent is not None and indent > option_indent:
            out.append(roff(line.strip()))
        elif indent >= 2:
            option_indent = None
            pre.append(roff(line.rstrip()))
        else:
            flush()
            option_indent, in_text = None, True
            out += [roff(line.strip())] if was_text else [".PP", roff(line.strip())]
    flush()
    return synopsis, "\n".join(out) + "\n"


def man_page(program, name):
    top = help_of(program)
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = datetime.datetime.fromtimestamp(int(epoch) if epoch else datetime.datetime.now().timestamp(),
                                           datetime.timezone.utc)
    version = subprocess.run([program, "--version"], capture_output=True, text=True).stdout.strip()
    what = {"kelvora": "turn videos and pictures into animated GIFs",
            "kelvora-cli": "Kelvora's GIF, picture and video work from the command line"}[name]
    page = [f'.TH {name.upper()} 1 "{when:%Y-%m-%d}" "{roff(version)}" "User Commands"',
            ".SH NAME", f"{roff(name)} \\- {roff(what)}"]
    synopsis, body = section(top)
    page += [".SH SYNOPSIS", synopsis, ".SH DESCRIPTION", body]
    commands = commands_of(top)
    if commands:
        page.append(".SH COMMANDS")
        for command, summary in commands:
            synopsis, body = section(help_of(program, command))
            page += [f".SS {roff(command)}", roff(summary[0].upper() + summary[1:] + "."), ".PP", synopsis, body]
        page += [".SH EXIT STATUS", "0 success, 1 runtime error (one line on standard error naming the file "
                 "and the reason), 2 usage error."]
    page += [".SH SEE ALSO", "\\fBkelvora-cli\\fR(1)" if name == "kelvora" else "\\fBkelvora\\fR(1)"]
    return "\n".join(page) + "\n"


def bash_completion(program):
    top = help_of(program)
    commands = [c for c, _ in commands_of(top)]
    cases = []
    for command in commands:
        options = [o for o in options_of(help_of(program, command)) if o not in ("-h",)] + ["--help"]
        cases.append(f"        {command}) options='{' '.join(dict.fromkeys(options))}' ;;")
    extensions = sorted(set(re.findall(r"(?<=\s)\.([a-z0-9]+)\b", help_of(program, "info"))))
    transition = help_of(program, "transition")
    effects = " ".join(transition.partition("effects:")[2].split())
    formats = re.search(r"FMT: ([a-z0-9 ]*)", help_of(program, "export"))
    formats = formats.group(1).strip() if formats else ""
    return f"""# bash completion for kelvora-cli, made from its --help texts (docs/man/from-help.py).
_kelvora_cli() {{
    local cur prev words cword
    _init_completion || return
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W '{' '.join(commands)} --help --version' -- "$cur"))
        return
    fi
    local options=''
    case ${{words[1]}} in
{chr(10).join(cases)}
        *) return ;;
    esac
    case $prev in
        -o | --output) _filedir; return ;;
        --effect | --transition) COMPREPLY=($(compgen -W '{effects}' -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W '{formats}' -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    # Pictures the loader reads, and videos.
    _filedir '{'|'.join(extensions)}|avi|mpg|mpe|mpeg|mp4|m4v|mov|mkv|webm|ogv|wmv|flv|ts|mts|m2ts|3gp'
}}
complete -F _kelvora_cli kelvora-cli
"""


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "man":
        text = man_page(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "bash":
        text = bash_completion(sys.argv[2])
    else:
        sys.exit(__doc__)
    with open(sys.argv[-1], "w") as f:
        f.write(text)
