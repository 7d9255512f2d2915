#!/usr/bin/env python3
"""The table and charts of run.sh: for every clip, each peer's file beside Kelvora's size
at the same PSNR (log size interpolated along the --quality sweep), and one gnuplot chart
of size against PSNR per clip. Usage: report.py RESULTS.tsv OUTDIR"""
import csv, math, os, subprocess, sys

rows = list(csv.DictReader(open(sys.argv[1]), delimiter='\t'))
out = sys.argv[2]
clips = []
for r in rows:
    if r['clip'] not in clips:
        clips.append(r['clip'])

def num(v):
    try:
        return float(v)
    except ValueError:
        return float('nan')

def curve(clip):
    pts = [(num(r['psnr']), int(r['bytes']), num(r['cpu']), r['setting']) for r in rows
           if r['clip'] == clip and r['tool'] == 'kelvora' and r['setting'].startswith('quality')]
    return sorted(p for p in pts if not math.isnan(p[0]))

def at_psnr(pts, psnr):
    """Kelvora's size and CPU time at `psnr`, and how: 'interp', or None when beyond."""
    if not pts or psnr > pts[-1][0]:
        return None
    if math.isinf(psnr):  # lossless: the smallest of Kelvora's lossless files
        best = min((p for p in pts if math.isinf(p[0])), key=lambda p: p[1])
        return best[1], best[2], 'at ' + best[3]
    if psnr <= pts[0][0]:
        return pts[0][1], pts[0][2], 'at ' + pts[0][3]
    for a, b in zip(pts, pts[1:]):
        if a[0] <= psnr <= b[0]:
            if math.isinf(b[0]):  # nothing to interpolate towards: the lossless file's size
                return b[1], max(a[2], b[2]), 'at ' + b[3]
            t = 0 if b[0] == a[0] else (psnr - a[0]) / (b[0] - a[0])
            size = math.exp(math.log(a[1]) + t * (math.log(b[1]) - math.log(a[1])))
            return size, max(a[2], b[2]), 'between %s and %s' % (a[3], b[3])
    return None

lines = ['| clip | tool | bytes | PSNR dB | wall s | CPU s | readers | Kelvora at that PSNR | ratio |',
         '|---|---|---:|---:|---:|---:|---|---:|---:|']
goals = ['| clip | peer | size at its PSNR (goal <= 0.8) | CPU: Kelvora / peer (goal < 1 for FFmpeg, gifski) |',
         '|---|---|---:|---:|']
for clip in clips:
    pts = curve(clip)
    for r in rows:
        if r['clip'] != clip:
            continue
        tool = r['tool'] + ' ' + r['setting']
        ours, ratio = '', ''
        if r['tool'] != 'kelvora':
            hit = at_psnr(pts, num(r['psnr']))
            if hit is None:
                ours, ratio = 'above q100 (%.1f dB)' % pts[-1][0] if pts else '-', '-'
                goals.append('| %s | %s | not reached (%s) | - |' % (clip, tool, ours))
            else:
                ours = '%d B, %.2f s' % (hit[0], hit[1])
                ratio = '**%.2f**' % (hit[0] / int(r['bytes']))
                size_ok = hit[0] <= 0.8 * int(r['bytes'])
                speed = hit[1] / num(r['cpu']) if num(r['cpu']) > 0 else float('nan')
                goals.append('| %s | %s | %.2f %s | %.2f %s |' % (
                    clip, tool, hit[0] / int(r['bytes']), 'met' if size_ok else 'missed', speed,
                    '' if r['tool'] == 'gifsicle' else ('met' if speed < 1 else 'missed')))
        lines.append('| %s | %s | %s | %s | %s | %s | %s | %s | %s |' % (
            clip, tool, format(int(r['bytes']), ','), r['psnr'][:5], r['wall'], r['cpu'], r['readers'], ours, ratio))
table = '\n'.join(lines) + '\n\n' + '\n'.join(goals)
open(os.path.join(out, 'table.md'), 'w').write(table + '\n')
print(table)

for clip in clips:
    data = os.path.join(out, clip + '.dat')
    with open(data, 'w') as f:
        for p in curve(clip):
            f.write('%f %f\n' % (p[1] / 1000.0, p[0]))
        f.write('\n\n')
        for r in rows:
            if r['clip'] == clip and not r['setting'].startswith('quality') and not math.isnan(num(r['psnr'])):
                f.write('%f %f "%s"\n' % (int(r['bytes']) / 1000.0, num(r['psnr']), r['tool'] + ' ' + r['setting']))
    script = '''set terminal pngcairo size 800,560 font "sans,10"
set output "%s"
set title "%s: size against PSNR (100 frames, 640x480)"
set logscale x
set xlabel "file size (kB, log scale)"
set ylabel "mean PSNR (dB)"
set grid
set key bottom right
plot "%s" index 0 with linespoints lw 2 pt 7 title "kelvora --quality", \\
     "%s" index 1 using 1:2 with points pt 5 ps 1.3 title "others", \\
     "%s" index 1 using 1:2:3 with labels offset 0,1 font "sans,8" notitle
''' % (os.path.join(out, clip + '.png'), clip, data, data, data)
    subprocess.run(['gnuplot'], input=script.encode(), check=True)
