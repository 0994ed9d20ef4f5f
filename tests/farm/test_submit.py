import os
import socket
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree
from concurrent import futures

import grpc
from farmtest import GRAIN_AND_HALATION, SH010, FarmTest
from opencue_proto import cue_pb2, cue_pb2_grpc, job_pb2, job_pb2_grpc


class FakeCuebot(cue_pb2_grpc.CueInterfaceServicer, job_pb2_grpc.JobInterfaceServicer):
    """A Cuebot on this machine's loopback that keeps the job descriptions sent to it, and takes
    them or refuses them with `refusal`."""

    def __init__(self, refusal=None):
        self.received = []
        self.refusal = refusal
        self.server = grpc.server(futures.ThreadPoolExecutor(max_workers=2))
        cue_pb2_grpc.add_CueInterfaceServicer_to_server(self, self.server)
        job_pb2_grpc.add_JobInterfaceServicer_to_server(self, self.server)
        self.address = f"127.0.0.1:{self.server.add_insecure_port('127.0.0.1:0')}"
        self.server.start()

    def GetSystemStats(self, request, context):
        return cue_pb2.CueGetSystemStatsResponse()

    def LaunchSpecAndWait(self, request, context):
        self.received.append(request.spec)
        if self.refusal:
            context.abort(grpc.StatusCode.INTERNAL, self.refusal)
        job = job_pb2.Job(name=ElementTree.fromstring(request.spec).find("job").get("name"))
        return job_pb2.JobLaunchSpecAndWaitResponse(jobs=job_pb2.JobSeq(jobs=[job]))


class SubmitTest(FarmTest):
    def setUp(self):
        super().setUp()
        self.plates("plates/sh010.####.exr")
        (self.dir / "shots.csv").write_text(
            "sh010,plates/sh010.####.exr,graded/sh010.####.exr,1001-1006\n"
            "sh020,plates/sh010.####.exr,graded/sh020.####.exr,1001-1004\n"
        )

    def submit(self, cuebot):
        return self.opencue(*"--show demo --shots shots.csv --submit".split(), env={"CUEBOT_HOSTS": cuebot})

    def cuebot(self, refusal=None):
        cuebot = FakeCuebot(refusal)
        self.addCleanup(cuebot.server.stop, None)
        return cuebot

    def test_the_job_goes_to_the_cuebot_once_and_whole(self):
        cuebot = self.cuebot()
        result = self.submit(cuebot.address)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(cuebot.received), 1)
        root = ElementTree.fromstring(cuebot.received[0])
        self.assertEqual(
            [layer.get("name") for layer in root.findall("job/layers/layer")], ["sh010", "sh020"]
        )
        self.assertIn("submitted tessaline", result.stdout)
        # The render nodes load the job from its session.
        self.assertEqual(len(self.sessions()), 1)

    def test_a_task_renders_its_chunk_as_a_render_node_runs_it(self):
        # OpenCue puts the chunk's first frame for #IFRAME# and runs the command through a
        # shell, in an environment and folder of its own; PyOutline says nothing.
        cuebot = self.cuebot()
        job = [*SH010, "--frames", "1001-1006", "--chunk", "2", *GRAIN_AND_HALATION, "--submit"]
        result = self.opencue(*job, env={"CUEBOT_HOSTS": cuebot.address})
        self.assertEqual(result.returncode, 0, result.stderr)
        layer = ElementTree.fromstring(cuebot.received[0]).find("job/layers/layer")
        command = layer.findtext("cmd").replace("#IFRAME#", "1003")
        node = {"PATH": os.environ["PATH"], "HOME": self.env["HOME"]}
        task = subprocess.run(["/bin/sh", "-c", command], cwd="/", env=node, capture_output=True, text=True)
        self.assertEqual(task.returncode, 0, task.stderr)
        self.assertNotIn("PyOutline", task.stderr)
        self.assertNotIn("does not exist", task.stderr)
        rendered = sorted(path.name for path in (self.dir / "graded").iterdir())
        self.assertEqual(rendered, ["sh010.1003.exr", "sh010.1004.exr"])
        self.assertRenderedAsOneRun("1001-1006", [1003, 1004])

    def test_without_a_cuebot_nothing_is_sent(self):
        # A port bound here but not listening: connections to it are refused.
        with socket.socket() as closed:
            closed.bind(("127.0.0.1", 0))
            result = self.submit(f"127.0.0.1:{closed.getsockname()[1]}")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("no Cuebot answers", result.stderr)
        self.assertEqual(self.sessions(), [])

    def test_a_refused_job_fails_the_submission(self):
        cuebot = self.cuebot(refusal="error, your job has too many frames")
        result = self.submit(cuebot.address)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("the Cuebot did not take the job", result.stderr)
        self.assertIn("too many frames", result.stderr)
        self.assertEqual(len(cuebot.received), 1)
        self.assertEqual(self.sessions(), [])

    def test_wrong_input_is_not_sent(self):
        cuebot = self.cuebot()
        (self.dir / "plates/sh010.1003.exr").unlink()
        self.assertRefused(self.submit(cuebot.address), "missing input frames 1003 of")
        self.assertEqual(cuebot.received, [])


if __name__ == "__main__":
    unittest.main()
