#!/usr/bin/env python3
"""The backend layer check refuses includes that go the wrong way, on a small tree of its own."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-layers')


def run_on(files):
    with tempfile.TemporaryDirectory() as src:
        for rel, text in files.items():
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    BASE = {
        'core/clock.h': '',
        'store/db.h': '#include "core/clock.h"\n#include "common/json.h"\n#include <string>\n',
        'platform/call.h': '#include "store/db.h"\n',
        'rules/price.h': '#include "platform/call.h"\n',
        'routes/sales.cpp': '#include "rules/price.h"\n#include "routes/routes.h"\n',
        'routes/routes.h': '',
        'realtime/channel.h': '#include "platform/call.h"\n',
        'main.cpp': '#include "routes/routes.h"\n#include "realtime/channel.h"\n',
    }

    def test_includes_downwards_pass(self):
        self.assertEqual(run_on(self.BASE), (0, ''))

    def test_wrong_way_includes_are_named(self):
        cases = [
            ('store/sessions.h', '#include "platform/call.h"\n', 'platform may not be used by store'),
            ('rules/price.cpp', '#include "routes/routes.h"\n', 'routes may not be used by rules'),
            ('routes/sync.cpp', '#include "realtime/channel.h"\n', 'realtime may not be used by routes'),
            ('core/money.h', '#include "log.h"\n#include "main.cpp"\n', 'main may not be used by core'),
            ('api/sales.cpp', '', 'folder "api" is in no layer'),
        ]
        for rel, text, message in cases:
            with self.subTest(rel=rel):
                code, out = run_on({**self.BASE, 'log.h': '', rel: text})
                self.assertEqual(code, 1)
                self.assertIn(message, out)


if __name__ == '__main__':
    unittest.main()
