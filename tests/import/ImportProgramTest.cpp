// The veltra-import program as a demo maker runs it: every sample scene
// converts into files the engine's loader takes and its update plays at
// every frame; the refusals (a source the library cannot read, an output
// folder that holds files, wrong arguments) write nothing; an image too
// large to decode is dropped with a warning; --list lists the animations
// and --animation chooses one; --watch converts again when the source is
// saved.
#include "scene/SceneLoader.h"
#include "scene/SceneReader.h"
#include "scene/SceneUpdate.h"
#include "support/ProgramRun.h"
#include "support/SceneFixtures.h"
#include "support/TempDir.h"

#include "ClaimedSizeImages.h"
#include "SourceReaderTestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#ifdef IMPORT_PROGRAM

namespace {

// A cube of 12 triangles with two materials, as a Wavefront OBJ file.
constexpr char kCube[] = "mtllib cube.mtl\n"
                         "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                         "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                         "usemtl red\n"
                         "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\n"
                         "usemtl blue\n"
                         "f 2 6 7 3\nf 3 7 8 4\nf 5 1 4 8\n";
// These are the materials named by kCube's mtllib line. red and blue match its two usemtl lines.
constexpr char kMaterials[] = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";

std::vector<std::string> FilesIn(const std::string &folder)
{
    // FilesIn returns bare file names, in the directory iterator's unspecified order. It returns
    // an empty list when the folder does not exist, so checks after a refusal see nothing.
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    return names;
}

std::string SceneFileIn(const std::string &folder)
{
    // The first .lws name found is returned, or an empty string when there is none.
    for (const std::string &name : FilesIn(folder))
        if (fs::path(name).extension() == ".lws")
            return name;
    return "";
}

// Loads the written scene with the engine's own loader, from the output
// folder's files, and plays it at every frame; the loader's result code.
int LoadAndPlay(const std::string &folder)
{
    std::vector<DataFile> files;
    for (const std::string &name : FilesIn(folder))
        files.push_back({name, ReadFile(folder + "/" + name)});
    // data stays in scope until the function returns, past ParseScene and every UpdateScene call.
    SceneData data(DataAccess::PlainFiles, files);
    Scene *scene = new Scene();
    // ParseScene is given the bare file name, not a path into the folder.
    const int8_t result = ParseScene(*scene, SceneFileIn(folder).c_str());
    // The loop covers firstFrame to lastFrame inclusive, passing each whole frame number as a
    // float.
    if (result == kSceneLoaded)
        for (int32_t frame = scene->firstFrame; frame <= scene->lastFrame; ++frame)
            UpdateScene(*scene, static_cast<float>(frame));
    // FreeScene runs whether or not the scene loaded.
    FreeScene(scene);
    return result;
}

class ImportProgram : public testing::Test {
protected:
    // folder_ is declared before source_ and output_, so it exists when their initialisers call
    // folder_.file. output_ is only a path; the program is the one that creates it.
    TempDir folder_;
    std::string source_ = folder_.file("cube.obj");
    std::string output_ = folder_.file("out");

    void SetUp() override
    {
        WriteFile(source_, std::string(kCube));
        WriteFile(folder_.file("cube.mtl"), std::string(kMaterials));
    }
};

} // namespace

TEST(ImportSamples, EverySampleConvertsIntoAScenePlayedAtEveryFrame)
{
    const std::string samples = std::string(VELTRA_SAMPLES_DIR) + "/import/";
    const char *sources[] = {"box.fbx",
                             "spider.fbx",
                             "animation_with_skeleton.fbx",
                             "cubes_with_mirroring_and_pivot.fbx",
                             "box_nested_animation.dae",
                             "lights.dae",
                             "Cameras/Cameras.gltf",
                             "BoxTextured.glb",
                             "AnimatedMorphCube/AnimatedMorphCube.gltf",
                             "simple_skin/simple_skin.gltf"};
    for (const char *source : sources) {
        // A sample missing from the samples folder prints a note and is skipped rather than
        // failing the test.
        if (!fs::exists(samples + source)) {
            std::printf("skipped %s: not in the samples\n", source);
            continue;
        }
        TempDir output;
        // Each sample gets a fresh TempDir, with an output folder that does not exist yet.
        const ProgramRun run = RunProgram({IMPORT_PROGRAM, samples + source, output.file("out")});
        ASSERT_EQ(run.status, 0) << source << "\n" << run.err;
        EXPECT_NE(SceneFileIn(output.file("out")), "") << source;
        EXPECT_EQ(LoadAndPlay(output.file("out")), kSceneLoaded) << source;
    }
}

TEST_F(ImportProgram, ConvertsAnObjWithItsMaterialsIntoFilesTheEngineLoads)
{
    const ProgramRun run = RunProgram({IMPORT_PROGRAM, source_, output_});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SceneFileIn(output_), "cube.lws");
    EXPECT_EQ(LoadAndPlay(output_), kSceneLoaded);
    for (const std::string &name : FilesIn(output_))
        EXPECT_LE(name.size(), 12u) << name << " is not an 8.3 name";
}

TEST_F(ImportProgram, RefusalsWriteNothing)
{
    // The JSON stops after its first key, so the glTF cannot be parsed.
    WriteFile(folder_.file("broken.gltf"), std::string("{ \"asset\": "));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Status 1 is for a source that cannot be read. Status 2 is for usage errors: a missing output
    // argument, --fps 0 and an unknown option.
    const Case cases[] = {
        {{folder_.file("broken.gltf"), output_}, 1, "broken.gltf: "},
        {{folder_.file("missing.fbx"), output_}, 1, "missing.fbx: "},
        {{source_}, 2, "usage: veltra-import"},
        {{"--fps", "0", source_, output_}, 2, "usage: veltra-import"},
        {{"--frobnicate", source_, output_}, 2, "usage: veltra-import"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments{IMPORT_PROGRAM};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // output_ never existed before the run, so this checks that a refusal does not even create
        // the folder.
        EXPECT_FALSE(fs::exists(output_)) << c.message;
    }
}

TEST_F(ImportProgram, ListsTheAnimationsAndConvertsTheOneChosen)
{
    // Two animations of one node: a rest pose and a one-second walk.
    reader_test::GltfFile gltf;
    // once is a single key at time 0 and rest holds one translation at the origin. second has keys
    // at 0 and 1, and walk moves from the origin to (3, 0, 0).
    const int once = gltf.Floats({0}, "SCALAR", true);
    const int rest = gltf.Floats({0, 0, 0}, "VEC3");
    const int second = gltf.Floats({0, 1}, "SCALAR", true);
    const int walk = gltf.Floats({0, 0, 0, 3, 0, 0}, "VEC3");
    auto animation = [](const char *name, int input, int output) {
        return std::string("{\"name\":\"") + name + "\",\"samplers\":[{\"input\":" + std::to_string(input) +
               ",\"output\":" + std::to_string(output) +
               "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"translation\"}}]}";
    };
    const std::string source = folder_.file("walker.gltf");
    WriteFile(source, gltf.Document("\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"Walker\"}],"
                                    "\"animations\":[" + animation("Idle", once, rest) + "," +
                                    animation("Walk", second, walk) + "]"));

    const ProgramRun list = RunProgram({IMPORT_PROGRAM, "--list", source});
    EXPECT_EQ(list.status, 0) << list.err;
    // Idle's only key leaves the node where it is, so it moves 0 nodes. Walk lasts one second and
    // is marked as the animation converted by default.
    EXPECT_EQ(list.out, "1  Idle  0.00 seconds, moves 0 nodes\n2  Walk  1.00 seconds, moves 1 node  (converted)\n");
    // --list takes no output folder; giving one is a usage error.
    EXPECT_EQ(RunProgram({IMPORT_PROGRAM, "--list", source, output_}).status, 2);

    struct Case {
        std::vector<std::string> options;
        const char *lastFrame;
        bool noted;
    };
    // With no option, Walk is converted: one second gives LastFrame 24. Idle ends at frame 0. "2"
    // picks Walk by its 1-based number. Only the default choice prints the note.
    const Case cases[] = {{{}, "LastFrame 24\n", true}, {{"--animation", "Idle"}, "LastFrame 0\n", false},
                          {{"--animation", "2"}, "LastFrame 24\n", false}};
    for (const Case &c : cases) {
        TempDir output;
        std::vector<std::string> arguments{IMPORT_PROGRAM};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {source, output.file("out")});
        const ProgramRun run = RunProgram(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<uint8_t> scene = ReadFile(output.file("out/walker.lws"));
        EXPECT_NE(std::string(scene.begin(), scene.end()).find(c.lastFrame), std::string::npos) << c.lastFrame;
        EXPECT_EQ(run.err.find("veltra-import: note: animation Walk (2 of 2) is used") != std::string::npos, c.noted)
            << run.err;
    }
}

TEST_F(ImportProgram, ImagesClaimingHugeSizesAreDroppedAndTheRestConverts)
{
    // This rewrites the fixture's materials so that each one maps an image whose header claims a
    // huge size.
    WriteFile(folder_.file("cube.mtl"), std::string("newmtl red\nKd 1 0 0\nmap_Kd huge.png\n"
                                                    "newmtl blue\nKd 0 0 1\nmap_Kd huge.jpg\n"));
    WriteFile(folder_.file("huge.png"), claimed_size::Png(100000, 100000));
    // 60000 still fits the 16-bit size fields of a JPEG frame header.
    WriteFile(folder_.file("huge.jpg"), claimed_size::Jpeg(60000, 60000));
    // Under AddressSanitizer an allocation for the sizes claimed (gigabytes)
    // ends the program.
    const char *given = std::getenv("ASAN_OPTIONS");
    // Any ASAN_OPTIONS the caller set are kept, with the cap appended after a colon.
    const std::string asanOptions = (given != nullptr ? std::string(given) + ":" : "") + "max_allocation_size_mb=256";
    const ProgramRun run = RunProgram({IMPORT_PROGRAM, source_, output_}, {"", {"ASAN_OPTIONS=" + asanOptions}});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *image : {"image huge.png", "image huge.jpg"}) {
        const size_t line = run.err.find(image);
        ASSERT_NE(line, std::string::npos) << image << " not named:\n" << run.err;
        // If the name is on the last line, find returns npos and substr takes the rest of the
        // text.
        const std::string warning = run.err.substr(line, run.err.find('\n', line) - line);
        EXPECT_NE(warning.find("larger than"), std::string::npos) << warning;
        EXPECT_NE(warning.find("the surface has no image"), std::string::npos) << warning;
    }
    EXPECT_EQ(LoadAndPlay(output_), kSceneLoaded);
    for (const std::string &name : FilesIn(output_))
        EXPECT_NE(fs::path(name).extension(), ".jpg") << name;
}

TEST_F(ImportProgram, AFolderThatHoldsFilesIsWrittenOnlyWithForce)
{
    fs::create_directory(output_);
    WriteFile(output_ + "/notes.txt", std::string("mine"));
    const ProgramRun refused = RunProgram({IMPORT_PROGRAM, source_, output_});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    // The refused run leaves the folder exactly as it was, holding only notes.txt.
    EXPECT_EQ(FilesIn(output_), std::vector<std::string>{"notes.txt"});

    const ProgramRun forced = RunProgram({IMPORT_PROGRAM, "--force", source_, output_});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(LoadAndPlay(output_), kSceneLoaded);
    EXPECT_TRUE(fs::exists(output_ + "/notes.txt")) << "files of other names stay";
}

namespace {

// The program running in the background with its standard output on a
// pipe; ended with SIGTERM when the object goes.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string> &arguments)
    {
        int pipeEnds[2];
        // O_CLOEXEC keeps the read end out of the exec'd program. dup2 does not copy that flag, so
        // the new standard output survives execv. If pipe2 fails, pid_ and output_ stay -1: the
        // destructor does nothing, and poll ignores the negative descriptor, so WaitForLines
        // returns false when its time runs out.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // In the child, the argv pointers point into this process's copy of arguments. execv
            // does no PATH search, so argv[0] must be a path.
            dup2(pipeEnds[1], STDOUT_FILENO);
            std::vector<char *> argv;
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // _exit is used when execv fails so the forked copy skips exit handlers and the test
            // framework's destructors.
            _exit(127);
        }
        // The parent closes its write end so that read returns 0 once the child exits, instead of
        // blocking.
        close(pipeEnds[1]);
        output_ = pipeEnds[0];
    }
    ~RunningProgram()
    {
        if (pid_ > 0) {
            // waitpid reaps the child after SIGTERM, so no zombie process is left behind.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            close(output_);
    }

    // Waits up to the time for the output to hold count lines that contain
    // text; false when it does not by then.
    bool WaitForLines(const std::string &text, int count, std::chrono::milliseconds time)
    {
        // The deadline is fixed once, so the whole wait stays within time however many reads it
        // takes.
        const auto end = std::chrono::steady_clock::now() + time;
        // Count searches all the text collected so far, so matches from earlier calls still count.
        while (Count(text) < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd entry{output_, POLLIN, 0};
            // poll returns 0 on timeout and a negative value on error; both end the wait with
            // false.
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t length = read(output_, buffer, sizeof buffer);
            // 0 means the program closed its output, which happens when it exits.
            if (length <= 0)
                return false;
            text_.append(buffer, static_cast<size_t>(length));
        }
        return true;
    }

private:
    int Count(const std::string &text) const
    {
        int count = 0;
        // This counts occurrences, not lines. The search resumes at at + 1, so two matches on one
        // line count twice.
        for (size_t at = text_.find(text); at != std::string::npos; at = text_.find(text, at + 1))
            ++count;
        return count;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
};

} // namespace

TEST_F(ImportProgram, WatchConvertsAgainWhenTheSourceIsSaved)
{
    RunningProgram program({IMPORT_PROGRAM, "--watch", source_, output_});
    // The first conversion is announced by "files written".
    ASSERT_TRUE(program.WaitForLines("files written", 1, std::chrono::seconds(60)));
    // A save by rename, as exporters do: the new file replaces the old one.
    WriteFile(folder_.file("next.tmp"), std::string(kCube) + "v 5 5 5\nf 1 2 9\n");
    fs::rename(folder_.file("next.tmp"), source_);
    // The count is 2 because text_ still holds the first announcement.
    ASSERT_TRUE(program.WaitForLines("files written", 2, std::chrono::seconds(60)));
    EXPECT_EQ(LoadAndPlay(output_), kSceneLoaded);
    // These are cube.obj, cube.mtl and out; next.tmp was renamed away and the program left no
    // files of its own.
    EXPECT_EQ(FilesIn(folder_.path()).size(), 3u) << "nothing left beside the output folder";
}

#endif
