#!/usr/bin/env python3
"""Reads a JUnit XML report as a CI server would and prints its counts and cases in order."""
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "testsuites", root.tag
cases = []
for suite in root.findall("testsuite"):
    for case in suite.findall("testcase"):
        failure = case.find("failure")
        assert failure is None or failure.get("message"), "a failure without its message"
        float(case.get("time"))
        cases.append(f"{case.get('classname')}/{case.get('name')}=" +
                     ("pass" if failure is None else "fail"))
print(f"{root.get('tests')} tests, {root.get('failures')} failures: " + " ".join(cases))
