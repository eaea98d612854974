#!/bin/sh
# quorvel-tool probe on the worked cases: one JSON object in, one JSON value out, exit 2 on bad input.
set -u
tool=$1
pass=0 fail=0
expect() {  # name, probe, input, expected output
    got=$(printf '%s' "$3" | "$tool" probe "$2" 2>/dev/null)
    code=$?
    if [ "$got" = "$4" ] && [ "$code" = 0 ]; then
        pass=$((pass + 1))
    else
        echo "FAIL $1: got '$got' (exit $code), want '$4'"; fail=$((fail + 1))
    fi
}
expect_prefix() {  # name, probe, input, expected start of the output
    got=$(printf '%s' "$3" | "$tool" probe "$2" 2>/dev/null)
    case "$got" in
        "$4"*) pass=$((pass + 1)) ;;
        *) echo "FAIL $1: got '$got', want it to start with '$4'"; fail=$((fail + 1)) ;;
    esac
}
refuse() {  # name, probe, input: exit 2 with a message on stderr and nothing on stdout
    err=$(printf '%s' "$3" | "$tool" probe "$2" 2>&1 >/dev/null)
    out=$(printf '%s' "$3" | "$tool" probe "$2" 2>/dev/null)
    code=$?
    if [ "$code" = 2 ] && [ -n "$err" ] && [ -z "$out" ]; then
        pass=$((pass + 1))
    else
        echo "FAIL $1: exit $code, stderr '$err', stdout '$out'"; fail=$((fail + 1))
    fi
}
count_points() {  # name, input, expected samples, expected outline points
    got=$(printf '%s' "$2" | "$tool" probe outline 2>/dev/null)
    samples=$(printf '%s' "$got" | sed -n 's/^{"samples":\([0-9]*\),.*/\1/p')
    points=$(printf '%s' "$got" | grep -o '\]\?\[[-0-9.e+]*,[-0-9.e+]*\]' | wc -l)
    if [ "$samples" = "$3" ] && [ "$points" = "$4" ]; then
        pass=$((pass + 1))
    else
        echo "FAIL $1: $samples samples and $points points, want $3 and $4"; fail=$((fail + 1))
    fi
}

board='"size":6,"thinning":0.45,"smoothing":0.55,"streamline":0.45,"last":true'
count_points "one point" '{"points":[[0,0,0.5]],"options":{'"$board"'}}' 2 44
count_points "two identical points" '{"points":[[3,4,0.5],[3,4,0.5]],"options":{'"$board"'}}' 1 13
count_points "no points" '{"points":[],"options":{'"$board"'}}' 0 0
line21='[0,0,0.5]'
i=1
while [ $i -le 20 ]; do line21="$line21,[$((i * 5)),0,0.5]"; i=$((i + 1)); done
count_points "21 points" '{"points":['"$line21"'],"options":{'"$board"'}}' 20 82
count_points "pairs without pressure" '{"points":[[0,0],[100,0]],"options":{'"$board"'}}' 5 $((5 + 29 + 5 + 13))

expect rect-icon icon '{"kind":"rect"}' '[{"d":"M3.00 4.00L21.00 4.00L21.00 20.00L3.00 20.00Z","dashed":false}]'
expect arrow-icon icon '{"kind":"arrow"}' '[{"d":"M4.00 20.00L20.00 4.00","dashed":false},{"d":"M16.05 15.33L20.00 4.00L8.67 7.95","dashed":false}]'
expect pentagon-icon icon '{"kind":"pentagon"}' '[{"d":"M12.00 4.00L20.56 9.53L17.29 18.47L6.71 18.47L3.44 9.53Z","dashed":false}]'
expect_prefix circle-icon icon '{"kind":"circle"}' '[{"d":"M20.00 12.00L19.93 13.04'

expect square-drag constrain '{"kind":"square","a":[0,0],"p":[30,-10]}' '[30,-30]'
expect square-zero-dy constrain '{"kind":"square","a":[0,0],"p":[-5,0]}' '[-5,5]'
expect semicircle-drag constrain '{"kind":"semicircle","a":[0,0],"p":[40,-7]}' '[40,-20]'
expect rect-drag constrain '{"kind":"rect","a":[0,0],"p":[30,-10]}' '[30,-10]'

expect rect-shape shape '{"kind":"rect","a":[10,20],"b":[0,0],"size":3}' '{"paths":[{"pts":[[0,0],[10,0],[10,20],[0,20]],"closed":true,"dashed":false}],"arcs":[],"texts":[]}'
expect number-line-100 shape '{"kind":"numberLine","a":[0,0],"b":[100,40],"size":3,"spacing":40}' '{"paths":[{"pts":[[0,20],[100,20]],"closed":false,"dashed":false},{"pts":[[89.19463477176788,25.219586409334763],[100,20],[89.19463477176788,14.780413590665237]],"closed":false,"dashed":false},{"pts":[[10.805365228232121,14.780413590665233],[0,20],[10.805365228232123,25.219586409334763]],"closed":false,"dashed":false},{"pts":[[50,13],[50,27]],"closed":false,"dashed":false}],"arcs":[],"texts":[{"x":50,"y":47,"text":"0","align":"center"}]}'
expect sphere-shape shape '{"kind":"sphere","a":[0,0],"b":[100,100],"size":3}' '{"paths":[],"arcs":[{"cx":50,"cy":50,"rx":50,"ry":50,"start":0,"end":6.283185307179586,"dashed":false},{"cx":50,"cy":50,"rx":50,"ry":14.000000000000002,"start":0,"end":3.141592653589793,"dashed":false},{"cx":50,"cy":50,"rx":50,"ry":14.000000000000002,"start":3.141592653589793,"end":6.283185307179586,"dashed":true}],"texts":[]}'

expect format-tie format '{"length":10,"unit":"cm"}' '"0.3 cm"'
expect format-mm format '{"length":10,"unit":"mm"}' '"3 mm"'
expect format-inch format '{"length":100,"unit":"in"}' '"1 in"'
expect format-units format '{"length":40,"unit":"units"}' '"1"'
expect format-m format '{"length":4000,"unit":"m"}' '"1 m"'

expect snap-45 snapAngle '{"v":[0,0],"a":[100,0],"p":[71.9339800338651,69.46583704589973]}' '[70.71067811865474,70.71067811865474]'
expect snap-near-vertex snapAngle '{"v":[0,0],"a":[100,0],"p":[0.5,0.5]}' '[0.5,0.5]'

base='"base":{"id":"s1","color":"ink","size":3}'
square=""
for side in "100 100 300 100" "300 100 300 300" "300 300 100 300" "100 300 100 100"; do
    set -- $side
    k=0
    while [ $k -lt 20 ]; do
        square="$square[$(( $1 + ($3 - $1) * k / 20 )),$(( $2 + ($4 - $2) * k / 20 )),0.5],"
        k=$((k + 1))
    done
done
square="$square[100,100,0.5]"
expect recognize-square recognize '{"points":['"$square"'],'"$base"'}' '{"id":"s1","kind":"rect","color":"ink","size":3,"a":[101.6,100.5],"b":[299.5,298.4]}'
expect recognize-short recognize '{"points":[[0,0,0.5],[10,0,0.5],[10,10,0.5],[0,10,0.5]],'"$base"'}' 'null'
expect recognize-line recognize '{"points":[[100,100],[200,104],[300,108],[400,112]],'"$base"'}' '{"id":"s1","kind":"line","color":"ink","size":3,"a":[100,100],"b":[400.2,100]}'

# Strokes through corners "x y x y …" with `per` evenly spaced points per side, each side starting
# at its corner; `closed` goes back round to the first corner, `open` ends at the last.
through() {
    echo "$1" | awk -v per="$2" -v shape="$3" '{
        n = NF / 2
        for (i = 0; i < n; i++) { x[i] = $(2 * i + 1); y[i] = $(2 * i + 2) }
        sides = shape == "closed" ? n : n - 1
        out = ""
        for (i = 0; i < sides; i++) {
            j = (i + 1) % n
            for (k = 0; k < per; k++) out = out sprintf("[%.17g,%.17g,0.5],", x[i] + (x[j] - x[i]) * k / per, y[i] + (y[j] - y[i]) * k / per)
        }
        last = shape == "closed" ? 0 : n - 1
        printf "%s[%s,%s,0.5]", out, x[last], y[last]
    }'
}
traced() { through "$1" "$2" closed; }
ellipse() {  # 61 points at k·6° about (200, 200)
    awk -v rx="$1" -v ry="$2" 'BEGIN {
        out = ""
        for (k = 0; k <= 60; k++) { a = k * 6 * atan2(0, -1) / 180; out = out sprintf("%s[%.17g,%.17g,0.5]", k ? "," : "", 200 + rx * cos(a), 200 + ry * sin(a)) }
        printf "%s", out
    }'
}
rotated_square() {
    awk 'BEGIN {
        a = 20 * atan2(0, -1) / 180
        split("100 100 300 100 300 300 100 300", c, " ")
        line = ""
        for (i = 0; i < 4; i++) {
            dx = c[2 * i + 1] - 200; dy = c[2 * i + 2] - 200
            line = line sprintf("%.17g %.17g ", 200 + dx * cos(a) - dy * sin(a), 200 + dx * sin(a) + dy * cos(a))
        }
        print line
    }'
}
item() { echo '{"id":"s1","kind":"'"$1"'","color":"ink","size":3,'"$2"'}'; }
expect recognize-circle recognize '{"points":['"$(ellipse 100 100)"'],'"$base"'}' "$(item ellipse '"a":[100,100],"b":[300,300]')"
expect recognize-ellipse recognize '{"points":['"$(ellipse 150 80)"'],'"$base"'}' "$(item ellipse '"a":[50,120],"b":[350,280]')"
expect recognize-equilateral recognize '{"points":['"$(traced "200 100 300 273 100 273" 25)"'],'"$base"'}' \
    "$(item polygon '"pts":[[200,101.2],[298.9,272.4],[101.1,272.4]]')"
expect recognize-right-triangle recognize '{"points":['"$(traced "100 100 104 300 300 297" 25)"'],'"$base"'}' \
    "$(item polygon '"pts":[[104,100],[104,299.4],[297.9,299.4]]')"
expect_prefix recognize-rectangle recognize '{"points":['"$(traced "100 100 300 100 300 200 100 200" 20)"'],'"$base"'}' '{"id":"s1","kind":"rect"'
expect_prefix recognize-rotated-square recognize '{"points":['"$(traced "$(rotated_square)" 20)"'],'"$base"'}' '{"id":"s1","kind":"polygon"'
expect recognize-v recognize '{"points":['"$(through "100 100 200 300 300 100" 20 open)"'],'"$base"'}' 'null'

refuse unknown-probe frobnicate '{}'
refuse not-json outline '{"points":'
refuse not-an-object format '[1,2]'
refuse unknown-kind icon '{"kind":"squircle"}'
refuse bad-point constrain '{"kind":"rect","a":[0],"p":[1,1]}'
refuse missing-key shape '{"kind":"rect","a":[0,0],"b":[1,1]}'
refuse typo-key format '{"length":10,"unti":"cm"}'
refuse bad-option outline '{"points":[[0,0,0.5]],"options":{"size":"big"}}'
refuse bad-sample recognize '{"points":[[0,"x",0.5]],'"$base"'}'

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
